import { useEffect } from "react";
import { listen_for_effect } from "../bridge/ipc";
import { focus_active_tab } from "./command_dispatcher";
import { is_web_url } from "../shared/ids";
import { tab_store } from "../tabs/tab_store";

// Where a dropped link is used: the element it fell on, or one around it, names its use in this
// attribute ("address", "sidebar").
const DROP_ZONE_ATTRIBUTE = "data-kiv-drop";

// A link dragged from a page and dropped on the interface (the native side reads it and says where
// it fell): on the address field it loads in the tab in front, on the sidebar it opens a tab of its
// own; anywhere else it is not used.
export function use_dropped_link(url: string, x: number, y: number): boolean {
  if (!is_web_url(url)) return false;
  const zone = document.elementFromPoint(x, y)?.closest(`[${DROP_ZONE_ATTRIBUTE}]`)?.getAttribute(DROP_ZONE_ATTRIBUTE);
  const tabs = tab_store.getState();
  if (zone === "address" && tabs.tabs.some((t) => t.id === tabs.activeId)) {
    tabs.updateTab(tabs.activeId, { url, title: url });
  } else if (zone === "address" || zone === "sidebar") {
    tabs.addTab(url);
  } else return false;
  focus_active_tab();
  return true;
}

export function useLinkDropEvents() {
  useEffect(
    () =>
      listen_for_effect<{ url?: unknown; x?: unknown; y?: unknown }>("kiv-link-drop", (payload) => {
        if (!payload || typeof payload !== "object") return;
        const { url, x, y } = payload;
        if (typeof url === "string" && typeof x === "number" && typeof y === "number") use_dropped_link(url, x, y);
      }),
    [],
  );
}
