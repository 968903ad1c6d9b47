import { tunnel_fault_text, type TunnelFault } from "../privacy/tunnel_fault";
import { text_in } from "../texts/ui_text";
import { escape_html, popup_shell, popup_theme, act, type PopupTheme } from "./popup_shell";

export const TUNNEL_POPUP_WIDTH = 272;
// Room for the note on two lines, which the Russian texts take.
export const TUNNEL_POPUP_HEIGHT = 212;
// What the note's line holds at 11 px beside its icon, counted short so that the estimate errs tall.
const NOTE_LINE_CHARS = 28;
const NOTE_LINE_PX = 15;
const WARN = "#e0a458";

// The lines a note wraps to, word by word; a word longer than a line (a folder's path) is broken
// anywhere, as the page breaks it.
function note_lines(note: string): number {
  let lines = 1;
  let used = 0;
  for (const word of note.split(/\s+/).filter(Boolean)) {
    const need = used === 0 ? word.length : used + 1 + word.length;
    if (need <= NOTE_LINE_CHARS) {
      used = need;
      continue;
    }
    if (used > 0) lines++;
    lines += Math.floor((word.length - 1) / NOTE_LINE_CHARS);
    used = word.length % NOTE_LINE_CHARS || NOTE_LINE_CHARS;
  }
  return lines;
}

// Tall enough for the note it shows: a fault names a folder or a reason, which takes more lines.
export function tunnel_popup_height(vpn: boolean, ru: boolean, locked = false, fault: TunnelFault | null = null): number {
  const extra = Math.max(0, note_lines(tunnel_note(vpn, ru, locked, fault)) - 2);
  return TUNNEL_POPUP_HEIGHT + extra * NOTE_LINE_PX;
}

export function tunnel_status(vpn: boolean, vpnBusy: boolean, ru: boolean): string {
  if (vpnBusy) return text_in(ru, "tunnel_connecting");
  if (vpn) return text_in(ru, "tunnel_protected");
  return text_in(ru, "tunnel_turn_on");
}

// locked: the last switch-on found the keyring keeping the tunnel id out of reach; fault: why the
// switch went off by itself.
function tunnel_note(vpn: boolean, ru: boolean, locked: boolean, fault: TunnelFault | null): string {
  if (vpn) return text_in(ru, "tunnel_active_note");
  if (fault) return tunnel_fault_text(fault, ru);
  if (locked) return text_in(ru, "keyring_locked_hint");
  return text_in(ru, "tunnel_idle_note");
}

export function tunnel_popup(
  vpn: boolean,
  vpnBusy: boolean,
  ru: boolean,
  locked = false,
  fault: TunnelFault | null = null,
  t: PopupTheme = popup_theme(),
): string {
  const told = !vpn && fault !== null;
  const shield =
    `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="${vpn ? t.accent : t.dim}" stroke-width="1.8">` +
    `<path d="M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z"/></svg>`;
  const globe =
    `<svg width="11" height="11" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2">` +
    `<circle cx="12" cy="12" r="10"/><path d="M2 12h20M12 2a15 15 0 0 1 0 20M12 2a15 15 0 0 0 0 20"/></svg>`;
  // A fault is news, not a hint: a warning sign, and the text in full colour.
  const warning =
    `<svg width="11" height="11" viewBox="0 0 24 24" fill="none" stroke="${WARN}" stroke-width="2" style="flex-shrink:0;margin-top:2px">` +
    `<path d="m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3"/><path d="M12 9v4M12 17h.01"/></svg>`;
  const toggle =
    `<a class="btn tog" ${act("vpn")} style="width:100%;background:${vpn ? t.surfaceActive : t.surface};` +
    `border:1px solid ${vpn ? t.accent : t.border};border-radius:12px;padding:16px;display:flex;flex-direction:column;` +
    `align-items:center;gap:12px;color:${t.text}">` +
    `<div style="position:relative;width:64px;height:34px;border-radius:999px;background:${vpn ? t.accent : t.surfaceActive}">` +
    `<div style="position:absolute;top:4px;left:4px;width:26px;height:26px;border-radius:50%;background:#fff;` +
    `transform:${vpn ? "translateX(28px)" : "translateX(0)"};transition:transform .2s"></div></div>` +
    `<span style="font-size:12.5px;font-weight:500">${escape_html(tunnel_status(vpn, vpnBusy, ru))}</span></a>`;
  const body =
    `<div class="pad">` +
    `<div class="row" style="margin-bottom:14px">${shield}<span style="font-weight:bold;font-size:13px">Kiv VPN</span></div>` +
    toggle +
    (told
      ? `<div class="row" role="alert" style="margin-top:12px;align-items:flex-start;font-size:11px;line-height:${NOTE_LINE_PX}px;color:${t.text}">` +
        `${warning}<span style="overflow-wrap:anywhere">${escape_html(tunnel_note(vpn, ru, locked, fault))}</span></div>`
      : `<div class="row" style="margin-top:12px;font-size:11px;color:${t.dim}">${globe}<span>${escape_html(tunnel_note(vpn, ru, locked, fault))}</span></div>`) +
    `</div>`;
  return popup_shell(body, "", t);
}
