import { useEffect } from "react";
import { useStore } from "zustand";
import { is_web_url } from "../shared/ids";
import { tab_store } from "../tabs/tab_store";
import { history_store } from "./history_store";

// Records the active tab's page at start and whenever its address or title changes, or another
// tab becomes active; the history's own 3000 ms rule keeps an address-then-title pair one visit.
export function useVisitRecording() {
  const active = useStore(tab_store, (s) => s.tabs.find((t) => t.id === s.activeId));
  const id = active?.id;
  const url = active?.url;
  const title = active?.title;
  useEffect(() => {
    if (id !== undefined && url !== undefined && is_web_url(url)) history_store.getState().recordVisit(url, title);
  }, [id, url, title]);
}
