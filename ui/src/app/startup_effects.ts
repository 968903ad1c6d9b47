import { useEffect } from "react";
import { invoke, listen_for_effect } from "../bridge/ipc";
import { is_web_url } from "../shared/ids";
import { tab_store } from "../tabs/tab_store";

export const UPDATE_CHECK_DELAY_MS = 4000;

// The start-up URL is taken once, before the interface first renders: its tab is then the active
// one from the start, so the first page web view made is the page asked for (the native side is
// loading it already), not the tab that was active when the program last ended.
export function take_startup_url(): Promise<void> {
  return invoke("take_startup_url").then(
    (url) => {
      if (typeof url === "string" && url !== "") tab_store.getState().addTab(url);
    },
    () => {},
  );
}

// Addresses handed over by a second start of the program.
export function useOpenUrlEvents() {
  useEffect(
    () =>
      listen_for_effect("kiv-open-url", (payload) => {
        if (typeof payload === "string" && is_web_url(payload)) tab_store.getState().addTab(payload);
      }),
    [],
  );
}

export function useUpdateCheck() {
  useEffect(() => {
    const timer = setTimeout(() => {
      import("../update/updater").then(
        (m) => m.autoUpdate(),
        () => {},
      );
    }, UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
}
