import { native_bridge } from "../bridge/native_bridge";
import { act, escape_html, popup_shell, popup_theme, type PopupTheme } from "../popups/popup_shell";
import type { TextKey } from "../texts/interface_texts";
import { text_in } from "../texts/ui_text";
import { download_store, type DownloadRecord } from "./download_store";

export const DOWNLOADS_POPUP_WIDTH = 340;

export function downloads_popup_height(n: number): number {
  return n === 0 ? 190 : Math.min(430, 56 + 52 * n);
}

const reason_keys: Readonly<Record<string, TextKey>> = {
  cancelled: "download_cancelled",
  "connection-lost": "download_connection_lost",
  "disk-full": "download_disk_full",
  "no-permission": "download_no_permission",
};

function texts_in(ru: boolean) {
  const t = (key: TextKey) => text_in(ru, key);
  return {
    title: t("downloads"),
    clear: t("clear"),
    empty: t("downloads_empty"),
    active: t("downloads_active"),
    failed: t("downloads_failed"),
    open: t("downloads_open"),
    reveal: t("downloads_reveal"),
    cancel: t("downloads_cancel"),
    of: t("downloads_of"),
    units: (["unit_b", "unit_kb", "unit_mb", "unit_gb", "unit_tb"] as const).map(t),
    reason: (reason: string | undefined) => (reason !== undefined && Object.hasOwn(reason_keys, reason) ? t(reason_keys[reason]) : null),
  };
}

type Texts = ReturnType<typeof texts_in>;

// A size as people read it: whole bytes, else one decimal of the largest unit that fits.
export function format_size(bytes: number, ru: boolean): string {
  const tx = texts_in(ru);
  if (bytes < 1024) return `${Math.round(bytes)} ${tx.units[0]}`;
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < tx.units.length - 1) {
    value /= 1024;
    unit++;
  }
  const number = value.toFixed(1);
  return `${ru ? number.replace(".", ",") : number} ${tx.units[unit]}`;
}

// How far a running download is: "12.4 MB of 60.0 MB", or only what has come when the size is unknown.
export function progress_text(r: DownloadRecord, ru: boolean): string {
  const tx = texts_in(ru);
  if (r.received === undefined) return tx.active;
  const got = format_size(r.received, ru);
  return r.total ? `${got} ${tx.of} ${format_size(r.total, ru)}` : got;
}

// The share of the bar filled, as a CSS width; none when the size is unknown.
export function progress_width(r: DownloadRecord): string | null {
  if (!r.total || r.received === undefined) return null;
  return `${Math.min(100, Math.max(0, (r.received / r.total) * 100)).toFixed(1)}%`;
}

function status_text(r: DownloadRecord, tx: Texts, ru: boolean): string {
  if (r.status === "active") return progress_text(r, ru);
  if (r.status === "failed") return tx.reason(r.reason) ?? tx.failed;
  return source_of(r.url);
}

// The host a finished download came from, without one leading "www."; a file a page made (a blob:
// address) came from that page's host.
function source_of(url: string): string {
  try {
    const parsed = new URL(url);
    const host = parsed.protocol === "blob:" ? new URL(parsed.pathname).hostname : parsed.hostname;
    return host.replace(/^www\./, "");
  } catch {
    return url;
  }
}

function row(r: DownloadRecord, tx: Texts, t: PopupTheme, ru: boolean): string {
  const icon =
    r.status === "active"
      ? `<div style="width:14px;height:14px;border-radius:50%;border:2px solid ${t.surfaceActive};border-top-color:${t.accent};animation:sp .7s linear infinite"></div>`
      : r.status === "done"
        ? `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="${t.accent}" stroke-width="2"><path d="M20 6L9 17l-5-5"/></svg>`
        : `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="#e07a7a" stroke-width="2"><path d="M18 6L6 18M6 6l12 12"/></svg>`;
  const sub = status_text(r, tx, ru);
  const button = (label: string, tip: string, action: string) =>
    `<a class="btn ico" title="${escape_html(tip)}" ${act(action)}>${label}</a>`;
  // A running download's bar lies along the row's bottom edge; the pop-up patches it in place.
  const width = progress_width(r);
  const bar = r.status === "active" ? `<div class="dlbar"><div class="dlfill" style="width:${width ?? "0%"}"></div></div>` : "";
  return (
    `<div class="dl" data-dl="${escape_html(r.id)}"><div class="dlic">${icon}</div>` +
    `<div class="dlmeta"><div class="dlname">${escape_html(r.name)}</div><div class="dlsub">${escape_html(sub)}</div></div>` +
    (r.status === "done" ? button("▸", tx.open, `open:${r.id}`) + button("▢", tx.reveal, `reveal:${r.id}`) : "") +
    // ✕ on a running download stops it; on any other it takes the row away.
    (r.status === "active" ? button("✕", tx.cancel, `cancel:${r.id}`) : button("✕", "✕", `rm:${r.id}`)) +
    bar +
    `</div>`
  );
}

export function downloads_popup(items: DownloadRecord[], ru: boolean, t: PopupTheme = popup_theme()): string {
  const tx = texts_in(ru);
  const clear = items.some((r) => r.status !== "active")
    ? `<a class="btn" ${act("clear")} style="font-size:11px;color:${t.dim};background:none;padding:4px 8px;border-radius:999px">${escape_html(tx.clear)}</a>`
    : "";
  const empty =
    `<div style="padding:40px 16px;text-align:center;color:${t.dim};font-size:12.5px">` +
    `<svg width="22" height="22" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.6" style="opacity:.4;margin-bottom:8px">` +
    `<path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/><polyline points="7 10 12 15 17 10"/><line x1="12" y1="15" x2="12" y2="3"/></svg>` +
    `<br>${escape_html(tx.empty)}</div>`;
  const body =
    `<div style="height:44px;padding:0 16px;display:flex;align-items:center;justify-content:space-between;border-bottom:1px solid ${t.border}">` +
    `<span style="font-weight:bold;font-size:13px">${escape_html(tx.title)}</span>${clear}</div>` +
    `<div style="max-height:380px;overflow-y:auto">${items.length === 0 ? empty : items.map((r) => row(r, tx, t, ru)).join("")}</div>`;
  const extra =
    `@keyframes sp{to{transform:rotate(360deg)}}` +
    `.dl{position:relative;display:flex;flex-direction:row;align-items:center;gap:11px;padding:9px 14px;border-bottom:1px solid ${t.border}}` +
    `.dlbar{position:absolute;left:14px;right:14px;bottom:-1px;height:2px;border-radius:1px;background:${t.surfaceActive};overflow:hidden}` +
    `.dlfill{height:100%;background:${t.accent};transition:width .25s linear}` +
    `.dlic{width:30px;height:30px;border-radius:9px;background:${t.surface};display:flex;align-items:center;justify-content:center;flex-shrink:0}` +
    `.dlmeta{flex:1;min-width:0;display:flex;flex-direction:column}` +
    `.dlname{font-size:12.5px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}` +
    `.dlsub{font-size:10.5px;color:${t.dim};white-space:nowrap;overflow:hidden;text-overflow:ellipsis}` +
    `.ico{width:26px;height:26px;border-radius:7px;background:none;color:${t.dim};flex-shrink:0;display:flex;align-items:center;justify-content:center}` +
    `.ico:hover{background:${t.surfaceActive};color:${t.text}}`;
  return popup_shell(body, extra, t);
}

// The layout of the list: what changes it makes the pop-up be composed again, while how far the
// running downloads are is patched into the page that stands.
export function downloads_layout(items: DownloadRecord[]): string {
  return JSON.stringify(items.map((r) => [r.id, r.name, r.status, r.reason ?? "", r.url, r.path]));
}

// The script that brings the open pop-up's running rows up to date. The values travel as JSON and are
// matched against each row's id, so no text of theirs becomes markup or a selector.
export function downloads_progress_script(items: DownloadRecord[], ru: boolean): string | null {
  const running = items.filter((r) => r.status === "active" && r.received !== undefined);
  if (running.length === 0) return null;
  const update = Object.fromEntries(running.map((r) => [r.id, [progress_text(r, ru), progress_width(r) ?? "0%"]]));
  return (
    `(function(u){document.querySelectorAll('.dl').forEach(function(row){` +
    `if(!Object.prototype.hasOwnProperty.call(u,row.dataset.dl))return;var v=u[row.dataset.dl];` +
    `var s=row.querySelector('.dlsub');if(s)s.textContent=v[0];` +
    `var f=row.querySelector('.dlfill');if(f)f.style.width=v[1];});})(${JSON.stringify(update).replace(/</g, "\\u003c")})`
  );
}

// The pop-up's actions; the caller closes it on "close".
export function downloads_action(action: string, close: () => void) {
  const colon = action.indexOf(":");
  const verb = colon < 0 ? action : action.slice(0, colon);
  const id = colon < 0 ? "" : action.slice(colon + 1);
  const s = download_store.getState();
  // Only a finished download has a file to open or show; an empty path would open the home folder.
  const file = () => {
    const r = s.items.find((x) => x.id === id);
    return r && r.status === "done" && r.path !== "" ? r.path : null;
  };
  switch (verb) {
    case "close":
      close();
      break;
    case "clear":
      s.clearDone();
      break;
    case "open": {
      const path = file();
      if (path) native_bridge.openPath(path).catch(() => {});
      break;
    }
    case "reveal": {
      const path = file();
      if (path) native_bridge.revealPath(path).catch(() => {});
      break;
    }
    case "rm":
      s.remove(id);
      break;
    case "cancel":
      // Its row stays, marked cancelled once the download has stopped.
      if (s.items.some((r) => r.id === id && r.status === "active")) native_bridge.cancelDownload(id).catch(() => {});
      break;
  }
}
