import { persisted_store } from "../shared/persisted_store";
import { is_boolean } from "../shared/shape";

export interface PrivacyState {
  adblock: boolean;
  vpn: boolean;
  // The tunnel user id, a credential of the tunnel service: kept in the protected store, never in
  // the local-storage record; empty until it has been read back at start.
  vpnId: string;
  vpnBusy: boolean;
  setAdblock(on: boolean): void;
  setVpn(on: boolean): void;
  setVpnBusy(on: boolean): void;
  setVpnId(id: string): void;
}

// vpn_start takes exactly this shape.
export function is_tunnel_id(v: unknown): v is string {
  return typeof v === "string" && /^[0-9a-f-]{36}$/i.test(v);
}

// An id written in clear by an earlier version of the record; it is moved into the protected
// store at start and the next write drops it.
let id_in_clear: string | null = null;
export function take_id_in_clear(): string | null {
  const id = id_in_clear;
  id_in_clear = null;
  return id;
}

export function create_privacy_store() {
  return persisted_store<PrivacyState>(
    (set) => ({
      adblock: true,
      vpn: false,
      vpnId: "",
      vpnBusy: false,
      setAdblock: (adblock) => set({ adblock }),
      setVpn: (vpn) => set({ vpn }),
      setVpnBusy: (vpnBusy) => set({ vpnBusy }),
      setVpnId: (vpnId) => set({ vpnId }),
    }),
    {
      key: "kiv-privacy",
      shape: { adblock: is_boolean, vpn: is_boolean },
      merge(_defaults, stored) {
        id_in_clear = is_tunnel_id(stored.vpnId) ? stored.vpnId : null;
        const out: Partial<PrivacyState> = {};
        if (typeof stored.adblock === "boolean") out.adblock = stored.adblock;
        if (typeof stored.vpn === "boolean") out.vpn = stored.vpn;
        return out;
      },
    },
  );
}

export const privacy_store = create_privacy_store();
