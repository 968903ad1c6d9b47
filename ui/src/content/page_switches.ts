import { useStore } from "zustand";
import { privacy_store } from "../privacy/privacy_store";

// The ad-blocking and tunnel switches that page web views are created with. Tabs take the tunnel's
// proxy only once it has settled, and drop it as soon as the switch goes off.
export function usePageSwitches(): { adblock: boolean; proxy: boolean } {
  const adblock = useStore(privacy_store, (s) => s.adblock);
  const proxy = useStore(privacy_store, (s) => s.vpn && !s.vpnBusy);
  return { adblock, proxy };
}
