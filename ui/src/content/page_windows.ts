import { useEffect } from "react";
import { listen_for_effect } from "../bridge/ipc";
import { is_web_url } from "../shared/ids";
import { tab_store } from "../tabs/tab_store";

// A page asked for a window on a click of the user's: it becomes a tab beside its opener, and
// the tab's id is the label under which the native side keeps the window the page holds.
export function useNewWindowEvents() {
  useEffect(
    () =>
      listen_for_effect("kiv-new-window", (payload) => {
        if (typeof payload !== "object" || payload === null) return;
        const { label, opener, url } = payload as Record<string, unknown>;
        if (typeof label !== "string" || typeof opener !== "string" || typeof url !== "string") return;
        if (is_web_url(url)) tab_store.getState().addTabFrom(opener, url, label);
      }),
    [],
  );
}
