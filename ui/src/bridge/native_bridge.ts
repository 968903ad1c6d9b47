import { invoke } from "./ipc";
import { enqueue } from "./webview_queue";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// Opaque to the interface: the translation pop-up's argument object goes to the native side unchanged.
export type TranslatePopupArgs = Record<string, unknown>;

function evaluate(label: string, js: string): Promise<unknown> {
  return invoke("webview_eval", { label, js });
}

// Every wrapper rejects with the command's error string; each caller decides what a failure means.
export const native_bridge = {
  create(label: string, url: string, rect: Rect, glass = false, adblock = true, proxy = false) {
    const { x, y, width, height } = rect;
    return enqueue(() => invoke("webview_create", { label, url, x, y, width, height, glass, adblock, proxy }));
  },
  navigate(label: string, url: string) {
    return enqueue(() => invoke("webview_navigate", { label, url }));
  },
  eval: evaluate,
  // Taken by the engine, not asked of the page: a page that has stopped answering still gives way.
  back: (label: string) => invoke("webview_go_back", { label }),
  forward: (label: string) => invoke("webview_go_forward", { label }),
  reload: (label: string, fromNetwork = false) => invoke("webview_reload", { label, fromNetwork }),
  stop: (label: string) => invoke("webview_stop", { label }),
  print: (label: string) => invoke("webview_print", { label }),
  endProcess: (label: string) => invoke("webview_end_process", { label }),
  answerPermission: (label: string, id: string, allow: boolean) => invoke("permission_answer", { label, id, allow }),
  cancelDownload: (id: string) => invoke("download_cancel", { id }),
  setBounds(label: string, rect: Rect) {
    const { x, y, width, height } = rect;
    return invoke("webview_set_bounds", { label, x, y, width, height });
  },
  setZoom: (label: string, factor: number) => invoke("webview_set_zoom", { label, factor }),
  focus: (label: string) => invoke("webview_focus", { label }),
  setAdblock: (enabled: boolean) => invoke("set_adblock", { enabled }),
  setColorScheme: (dark: boolean) => invoke("set_color_scheme", { dark }),
  clearBrowsingData: () => invoke("clear_browsing_data"),
  openPath: (path: string) => invoke("open_path", { path }),
  revealPath: (path: string) => invoke("reveal_path", { path }),
  uiPopupOpen: (html: string, x: number, y: number, width: number, height: number) =>
    invoke("ui_popup_open", { html, x, y, width, height }),
  uiPopupClose: () => invoke("ui_popup_close"),
  vpnStart: (uuid: string) => invoke("vpn_start", { uuid }),
  vpnStop: () => invoke("vpn_stop"),
  destroy(label: string) {
    return enqueue(() => invoke("webview_destroy", { label }));
  },
  exists: (label: string) => invoke<boolean>("webview_exists", { label }),
  translatePopupOpen: (args: TranslatePopupArgs) => invoke("translate_popup_open", args),
  translatePopupClose: () => invoke("translate_popup_close"),
};
