import { KEYRING_LOCKED_HINT } from "../privacy/privacy_store";
import { escape_html, popup_shell, popup_theme, act, type PopupTheme } from "./popup_shell";

export const TUNNEL_POPUP_WIDTH = 272;
// Room for the note on two lines, which the Russian texts take.
export const TUNNEL_POPUP_HEIGHT = 212;

export function tunnel_status(vpn: boolean, vpnBusy: boolean, ru: boolean): string {
  if (vpnBusy) return ru ? "Подключаю…" : "Connecting…";
  if (vpn) return ru ? "Защита включена" : "Protected";
  return ru ? "Включить защиту" : "Turn on";
}

// locked: the last switch-on found the keyring keeping the tunnel id out of reach.
function tunnel_note(vpn: boolean, ru: boolean, locked: boolean): string {
  if (vpn) return ru ? "Трафик идёт через зашифрованный туннель" : "Encrypted tunnel active";
  if (locked) return ru ? KEYRING_LOCKED_HINT.ru : KEYRING_LOCKED_HINT.en;
  return ru ? "Маскирует трафик под обычный HTTPS" : "Masks traffic as ordinary HTTPS";
}

export function tunnel_popup(
  vpn: boolean,
  vpnBusy: boolean,
  ru: boolean,
  locked = false,
  t: PopupTheme = popup_theme(),
): string {
  const shield =
    `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="${vpn ? t.accent : t.dim}" stroke-width="1.8">` +
    `<path d="M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z"/></svg>`;
  const globe =
    `<svg width="11" height="11" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2">` +
    `<circle cx="12" cy="12" r="10"/><path d="M2 12h20M12 2a15 15 0 0 1 0 20M12 2a15 15 0 0 0 0 20"/></svg>`;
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
    `<div class="row" style="margin-top:12px;font-size:11px;color:${t.dim}">${globe}<span>${escape_html(tunnel_note(vpn, ru, locked))}</span></div>` +
    `</div>`;
  return popup_shell(body, "", t);
}
