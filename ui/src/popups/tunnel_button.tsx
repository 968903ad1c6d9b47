import { Shield, ShieldAlert, ShieldCheck } from "lucide-react";
import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { privacy_store } from "../privacy/privacy_store";
import { locale_store } from "../texts/locale_store";
import { IconButton } from "../shared/icon_button";
import { native_popup } from "./native_popup";
import { measured_box, popup_control } from "./popup_control";
import { TUNNEL_POPUP_WIDTH, tunnel_popup, tunnel_popup_height } from "./tunnel_popup";

export function tunnel_action(action: string) {
  if (action === "close") popup_control.getState().close("tunnel");
  else if (action === "vpn") {
    const p = privacy_store.getState();
    p.setVpn(!p.vpn);
  }
}

export function TunnelButton() {
  const ref = useRef<HTMLButtonElement>(null);
  const shown = useStore(popup_control, (s) => s.shown === "tunnel");
  const raised = useStore(popup_control, (s) => s.raised);
  const vpn = useStore(privacy_store, (s) => s.vpn);
  const vpnBusy = useStore(privacy_store, (s) => s.vpnBusy);
  const locked = useStore(privacy_store, (s) => s.keyringLocked);
  const fault = useStore(privacy_store, (s) => s.vpnFault);
  const ru = useStore(locale_store, (s) => s.locale === "ru");

  // Rebuilt, not patched, whenever what it shows changes.
  useEffect(() => {
    if (!shown) return;
    const box = measured_box(ref.current);
    if (!box) return;
    const height = tunnel_popup_height(vpn, ru, locked, fault);
    native_popup.open(box, TUNNEL_POPUP_WIDTH, height, tunnel_popup(vpn, vpnBusy, ru, locked, fault), tunnel_action);
  }, [shown, vpn, vpnBusy, ru, locked, fault, raised]);

  return (
    <IconButton buttonRef={ref} tooltip="Kiv VPN" onClick={() => popup_control.getState().toggle("tunnel")}>
      {vpn ? (
        <ShieldCheck size={14} strokeWidth={1.7} color="var(--accent)" />
      ) : fault ? (
        // Off by itself: seen without opening the pop-up, which says why.
        <ShieldAlert size={14} strokeWidth={1.7} color="#e0a458" data-kiv-vpn-fault="" />
      ) : (
        <Shield size={14} strokeWidth={1.6} />
      )}
    </IconButton>
  );
}
