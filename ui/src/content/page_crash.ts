import { useEffect } from "react";
import { listen_for_effect } from "../bridge/ipc";
import { native_bridge } from "../bridge/native_bridge";
import { crash_store, is_crashed } from "../tabs/crash_store";
import { failure_of, load_result_store } from "../tabs/load_result_store";
import { tab_store } from "../tabs/tab_store";

// A tab whose web process ended keeps its address; the host drops the dead view and the page area
// shows the notice until the tab is reloaded.
export function usePageCrashEvents() {
  useEffect(
    () =>
      listen_for_effect<{ label?: unknown }>("kiv-page-crash", (payload) => {
        const label = payload && typeof payload === "object" ? payload.label : undefined;
        const tab = tab_store.getState().tabs.find((t) => t.id === label);
        if (tab) crash_store.getState().markCrashed(tab.id, tab.url);
      }),
    [],
  );
}

// A dead page has no view to reload: its web view is made anew at the tab's address instead. A page
// that didn't load is asked for again: its view holds only an empty stand-in for it.
export function reload_page(label: string, fromNetwork = false): Promise<unknown> {
  const tab = tab_store.getState().tabs.find((t) => t.id === label);
  if (tab && is_crashed(crash_store.getState().crashed, tab)) {
    crash_store.getState().clearCrash(label);
    return Promise.resolve();
  }
  const failure = failure_of(load_result_store.getState().failed, tab);
  if (failure) return native_bridge.navigate(label, failure.url);
  return native_bridge.reload(label, fromNetwork);
}
