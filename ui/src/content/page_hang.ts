import { useEffect } from "react";
import { listen_for_effect } from "../bridge/ipc";
import { native_bridge } from "../bridge/native_bridge";
import { hang_store } from "../tabs/hang_store";
import { tab_store } from "../tabs/tab_store";

// A page that stops answering is reported, and again when it answers; one whose process then ends
// is a crash like any other.
export function usePageHangEvents() {
  useEffect(() => {
    const stop_hang = listen_for_effect<{ label?: unknown; responsive?: unknown }>("kiv-page-hang", (payload) => {
      const label = payload && typeof payload === "object" ? payload.label : undefined;
      if (typeof label !== "string" || typeof payload.responsive !== "boolean") return;
      if (!tab_store.getState().tabs.some((t) => t.id === label)) return;
      hang_store.getState().setHung(label, !payload.responsive);
    });
    const stop_crash = listen_for_effect<{ label?: unknown }>("kiv-page-crash", (payload) => {
      const label = payload && typeof payload === "object" ? payload.label : undefined;
      if (typeof label === "string") hang_store.getState().setHung(label, false);
    });
    return () => {
      stop_hang();
      stop_crash();
    };
  }, []);
}

// Stop ends the page's web process: the tab then shows the crash notice, with Reload.
export function stop_hung_page(label: string) {
  native_bridge.endProcess(label).catch(() => {});
}
