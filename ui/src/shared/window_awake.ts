import { useSyncExternalStore } from "react";

// Whether anyone can be watching the interface: its document is shown and its window has the
// focus. Painting happens on the CPU here, so what only decorates (drifting glows, a replaying
// demo) waits while the window is minimised, hidden or behind another one the user works in.
export function window_awake(doc: Document = document): boolean {
  return doc.visibilityState === "visible" && doc.hasFocus();
}

function subscribe(changed: () => void) {
  window.addEventListener("focus", changed);
  window.addEventListener("blur", changed);
  document.addEventListener("visibilitychange", changed);
  return () => {
    window.removeEventListener("focus", changed);
    window.removeEventListener("blur", changed);
    document.removeEventListener("visibilitychange", changed);
  };
}

export function useWindowAwake(): boolean {
  return useSyncExternalStore(subscribe, () => window_awake());
}
