import { useEffect } from "react";
import { useStore } from "zustand";
import { DownloadsButton } from "../downloads/downloads_button";
import { tab_store } from "../tabs/tab_store";
import { native_popup } from "../popups/native_popup";
import { popup_control } from "../popups/popup_control";
import { TunnelButton } from "../popups/tunnel_button";

// The toolbar's downloads and tunnel buttons with the control of their native pop-ups.
export function PopupButtons() {
  const shown = useStore(popup_control, (s) => s.shown);
  const activeId = useStore(tab_store, (s) => s.activeId);
  const native = shown === "tunnel" || shown === "downloads" || shown === "permission";

  // Panels opened for one page don't follow the user to another; none is open at start.
  useEffect(() => {
    popup_control.getState().close();
  }, [activeId]);

  useEffect(() => {
    if (!native) native_popup.close();
  }, [native]);

  return (
    <>
      <DownloadsButton />
      <TunnelButton />
    </>
  );
}
