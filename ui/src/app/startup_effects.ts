import { useEffect } from "react";
import { invoke, listen_for_effect } from "../bridge/ipc";
import { is_web_url } from "../shared/ids";
import { tab_store } from "../tabs/tab_store";

export const UPDATE_CHECK_DELAY_MS = 4000;

// The start-up URL is taken once; the answer is not dropped on clean-up, because a second call
// answers null and the address would be lost.
export function useStartupUrl() {
  useEffect(() => {
    invoke("take_startup_url").then(
      (url) => {
        if (typeof url === "string" && url !== "") tab_store.getState().addTab(url);
      },
      () => {},
    );
  }, []);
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
