import { useStore } from "zustand";
import { privacy_store, type PrivacyState } from "../privacy/privacy_store";

// The ad-blocking and tunnel switches that page web views are created with. Tabs take the tunnel's
// proxy only once it has settled, and drop it as soon as the user turns the switch off; a tunnel
// that ended by itself holds them on its proxy, where they fail rather than go direct.
export const tabs_use_tunnel = (s: Pick<PrivacyState, "vpn" | "vpnBusy" | "vpnHold">) => s.vpnHold || (s.vpn && !s.vpnBusy);

export function usePageSwitches(): { adblock: boolean; proxy: boolean } {
  const adblock = useStore(privacy_store, (s) => s.adblock);
  const proxy = useStore(privacy_store, tabs_use_tunnel);
  return { adblock, proxy };
}
