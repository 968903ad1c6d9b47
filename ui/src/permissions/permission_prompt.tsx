import { useEffect } from "react";
import { useStore } from "zustand";
import { listen_for_effect } from "../bridge/ipc";
import { native_popup } from "../popups/native_popup";
import { popup_control } from "../popups/popup_control";
import { tab_store } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { PERMISSION_POPUP_WIDTH, permission_popup, permission_popup_height } from "./permission_popup";
import { as_permission_request, permission_store } from "./permission_store";

// app_root's listener: every request waits in the queue until it is answered or its tab goes.
export function usePermissionEvents() {
  useEffect(
    () =>
      listen_for_effect("kiv-permission", (payload) => {
        const request = as_permission_request(payload);
        if (request && tab_store.getState().tabs.some((t) => t.id === request.label)) permission_store.getState().ask(request);
      }),
    [],
  );
  useEffect(
    () =>
      tab_store.subscribe((s) => {
        for (const r of permission_store.getState().queue) if (!s.tabs.some((t) => t.id === r.label)) permission_store.getState().forgetTab(r.label);
      }),
    [],
  );
}

// The prompt of the tab in front, under the address field's site icon: a native pop-up, since the
// page lies over the interface. Allow and Block answer it; closing it otherwise (Escape, a click
// elsewhere) blocks. Another pop-up opened over it only puts it off.
export function PermissionPrompt() {
  const activeId = useStore(tab_store, (s) => s.activeId);
  const request = useStore(permission_store, (s) => s.queue.find((r) => r.label === activeId));
  const shown = useStore(popup_control, (s) => s.shown);
  const raised = useStore(popup_control, (s) => s.raised);
  const ru = useStore(locale_store, (s) => s.locale === "ru");

  useEffect(() => {
    if (request && shown === null) popup_control.getState().offer("permission");
    if (!request && shown === "permission") popup_control.getState().close("permission");
  }, [request, shown]);

  useEffect(() => {
    if (shown !== "permission" || !request) return;
    const icon = document.querySelector("[data-kiv-security]")?.getBoundingClientRect();
    const bar = document.querySelector("[data-kiv-drop='address']")?.getBoundingClientRect();
    if (!icon || !bar) return;
    const anchor = { right: icon.left - 14 + PERMISSION_POPUP_WIDTH, bottom: bar.bottom };
    native_popup.open(anchor, PERMISSION_POPUP_WIDTH, permission_popup_height(request), permission_popup(request, ru), (action) => {
      if (action !== "allow" && action !== "block" && action !== "close") return;
      permission_store.getState().answer(request.id, action === "allow");
      popup_control.getState().close("permission");
    });
  }, [shown, request, ru, raised]);

  return null;
}
