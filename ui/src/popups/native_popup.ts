import { listen } from "../bridge/ipc";
import { native_bridge } from "../bridge/native_bridge";

export interface Anchor {
  right: number;
  bottom: number;
}

export type PopupHandler = (action: string) => void;

// The native pop-up's web-view label, by which a script reaches the page it shows.
export const UI_POPUP_LABEL = "kiv-ui-popup";

// Below its button, right edges aligned, kept 8 px inside the window.
export function popup_position(anchor: Anchor, width: number, window_width: number) {
  return {
    x: Math.round(Math.max(8, Math.min(anchor.right - width, window_width - width - 8))),
    y: Math.round(anchor.bottom + 6),
  };
}

// One native pop-up for the whole interface: the handler of the latest open gets every action.
let current: PopupHandler | null = null;
let subscribed = false;

function subscribe() {
  if (subscribed) return;
  subscribed = true;
  // Kept for the interface's lifetime.
  listen<unknown>("kiv-ui", (payload) => {
    const action = (payload as { action?: unknown } | null)?.action;
    if (typeof action === "string") current?.(action);
  }).catch((e: unknown) => {
    subscribed = false;
    console.error("[Kiv] listen kiv-ui failed", e);
  });
}

export const native_popup = {
  // A failed open is not reported: the pop-up's button flag stays on and its next click turns it off.
  open(anchor: Anchor, width: number, height: number, html: string, handler: PopupHandler) {
    subscribe();
    current = handler;
    const { x, y } = popup_position(anchor, width, window.innerWidth);
    native_bridge.uiPopupOpen(html, x, y, width, height).catch(() => {});
  },
  close() {
    current = null;
    native_bridge.uiPopupClose().catch(() => {});
  },
};
