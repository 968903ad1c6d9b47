import { native_bridge } from "../bridge/native_bridge";
import { act, escape_html, popup_shell, popup_theme, type PopupTheme } from "../popups/popup_shell";
import { download_store, type DownloadRecord } from "./download_store";

export const DOWNLOADS_POPUP_WIDTH = 340;

export function downloads_popup_height(n: number): number {
  return n === 0 ? 190 : Math.min(430, 56 + 52 * n);
}

const texts = {
  en: { title: "Downloads", clear: "Clear", empty: "Nothing yet.", active: "Downloading…", failed: "Failed", open: "Open", reveal: "Folder" },
  ru: {
    title: "Загрузки",
    clear: "Очистить",
    empty: "Пока пусто. Скачанные файлы появятся здесь.",
    active: "Загружается…",
    failed: "Не удалось",
    open: "Открыть",
    reveal: "Папка",
  },
};

// The host a finished download came from, without one leading "www.".
function source_of(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, "");
  } catch {
    return url;
  }
}

function row(r: DownloadRecord, tx: typeof texts.en, t: PopupTheme): string {
  const icon =
    r.status === "active"
      ? `<div style="width:14px;height:14px;border-radius:50%;border:2px solid ${t.surfaceActive};border-top-color:${t.accent};animation:sp .7s linear infinite"></div>`
      : r.status === "done"
        ? `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="${t.accent}" stroke-width="2"><path d="M20 6L9 17l-5-5"/></svg>`
        : `<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="#e07a7a" stroke-width="2"><path d="M18 6L6 18M6 6l12 12"/></svg>`;
  const sub = r.status === "active" ? tx.active : r.status === "failed" ? tx.failed : source_of(r.url);
  const button = (label: string, tip: string, action: string) =>
    `<a class="btn ico" title="${escape_html(tip)}" ${act(action)}>${label}</a>`;
  return (
    `<div class="dl"><div class="dlic">${icon}</div>` +
    `<div class="dlmeta"><div class="dlname">${escape_html(r.name)}</div><div class="dlsub">${escape_html(sub)}</div></div>` +
    (r.status === "done" ? button("▸", tx.open, `open:${r.id}`) + button("▢", tx.reveal, `reveal:${r.id}`) : "") +
    button("✕", "✕", `rm:${r.id}`) +
    `</div>`
  );
}

export function downloads_popup(items: DownloadRecord[], ru: boolean, t: PopupTheme = popup_theme()): string {
  const tx = ru ? texts.ru : texts.en;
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
    `<div style="max-height:380px;overflow-y:auto">${items.length === 0 ? empty : items.map((r) => row(r, tx, t)).join("")}</div>`;
  const extra =
    `@keyframes sp{to{transform:rotate(360deg)}}` +
    `.dl{display:flex;flex-direction:row;align-items:center;gap:11px;padding:9px 14px;border-bottom:1px solid ${t.border}}` +
    `.dlic{width:30px;height:30px;border-radius:9px;background:${t.surface};display:flex;align-items:center;justify-content:center;flex-shrink:0}` +
    `.dlmeta{flex:1;min-width:0;display:flex;flex-direction:column}` +
    `.dlname{font-size:12.5px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}` +
    `.dlsub{font-size:10.5px;color:${t.dim};white-space:nowrap;overflow:hidden;text-overflow:ellipsis}` +
    `.ico{width:26px;height:26px;border-radius:7px;background:none;color:${t.dim};flex-shrink:0;display:flex;align-items:center;justify-content:center}` +
    `.ico:hover{background:${t.surfaceActive};color:${t.text}}`;
  return popup_shell(body, extra, t);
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
  }
}
