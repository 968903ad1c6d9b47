import { escape_html, popup_shell, popup_theme, type PopupTheme } from "../popups/popup_shell";
import type { TextKey } from "../texts/interface_texts";
import { text_in } from "../texts/ui_text";
import type { Access, PermissionRequest } from "./permission_store";

export const PERMISSION_POPUP_WIDTH = 340;
// The card's padding, the site line and the buttons, then a line for each thing asked.
export const permission_popup_height = (request: PermissionRequest) => 122 + 22 * request.what.length;

// The buttons take no click this long after the prompt comes up, so a click the user aimed at the
// page (which may ask at the moment it expects one) can't land on them.
export const ANSWER_GUARD_MS = 600;

const what_keys: Record<Access, TextKey> = {
  location: "permission_location",
  notifications: "permission_notifications",
  camera: "permission_camera",
  microphone: "permission_microphone",
};

function texts_in(ru: boolean) {
  const t = (key: TextKey) => text_in(ru, key);
  return {
    asks: t("permission_asks"),
    allow: t("permission_allow"),
    block: t("permission_block"),
    what: (access: Access) => t(what_keys[access]),
  };
}

// The site as the prompt names it: its host (and port), which is what the user recognises.
export function site_name(site: string): string {
  try {
    return new URL(site).host || site;
  } catch {
    return site;
  }
}

export function permission_popup(request: PermissionRequest, ru: boolean, t: PopupTheme = popup_theme()): string {
  const tx = texts_in(ru);
  const items = request.what
    .map((w) => `<div class="ask"><span class="dot"></span>${escape_html(tx.what(w))}</div>`)
    .join("");
  const body =
    `<div class="pad">` +
    `<div class="site"><b>${escape_html(site_name(request.site))}</b> ${escape_html(tx.asks)}</div>` +
    `<div class="asks">${items}</div>` +
    `<div class="row answers">` +
    `<a class="btn ans" data-kiv-permission="block" href="kiv-ui://block">${escape_html(tx.block)}</a>` +
    `<a class="btn ans main" data-kiv-permission="allow" href="kiv-ui://allow">${escape_html(tx.allow)}</a>` +
    `</div></div>` +
    `<script>setTimeout(function(){document.body.classList.add('ready')},${ANSWER_GUARD_MS})</script>`;
  const extra =
    `.site{font-size:13px;line-height:18px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}` +
    `.asks{margin:10px 0 14px}` +
    `.ask{display:flex;align-items:center;gap:8px;font-size:12.5px;height:22px;color:${t.text}}` +
    `.dot{width:6px;height:6px;border-radius:50%;background:${t.accent};flex-shrink:0}` +
    `.answers{justify-content:flex-end;gap:8px}` +
    `.ans{pointer-events:none;padding:7px 16px;border-radius:999px;background:${t.surface};color:${t.text};border:1px solid ${t.border}}` +
    `.ans.main{background:${t.accent};color:#15120e;border-color:${t.accent}}` +
    `.ready .ans{pointer-events:auto}` +
    `.ready .ans:hover{filter:brightness(1.08)}`;
  return popup_shell(body, extra, t);
}
