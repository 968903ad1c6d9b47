import { persisted_store } from "../shared/persisted_store";
import { is_boolean } from "../shared/shape";
import { start_fault, type TunnelFault } from "./tunnel_fault";

export interface PrivacyState {
  adblock: boolean;
  vpn: boolean;
  // The tunnel user id, a credential of the tunnel service: kept in the protected store, never in
  // the local-storage record; empty until it is first needed and has been read back.
  vpnId: string;
  vpnBusy: boolean;
  // The last switch-on found the keyring holding the id out of reach (locked, refusing or silent);
  // the switch says so until it is switched on again.
  keyringLocked: boolean;
  // Why the switch went off by itself (a failed start, or a tunnel that ended), until the next flip.
  vpnFault: TunnelFault | null;
  // The tunnel ended while it ran: tabs keep its proxy, and fail there rather than go direct, until
  // the user's next flip has settled. Never stored: a new run starts with the switch as stored.
  vpnHold: boolean;
  setAdblock(on: boolean): void;
  // Switching on marks the tunnel as starting in the same change, so that nothing ever sees it on
  // and ready before it has started.
  setVpn(on: boolean): void;
  setVpnBusy(on: boolean): void;
  setVpnId(id: string): void;
  // The start gave up because the keyring keeps the id: the switch goes off and says why.
  setKeyringLocked(): void;
  // vpn_start failed with this error: the switch goes off and says why.
  setVpnFailed(error: unknown): void;
  // The tunnel's child ended by itself (the native reason): the switch goes off, the tabs stay held.
  setVpnEnded(reason: string): void;
}

// vpn_start takes exactly this shape.
export function is_tunnel_id(v: unknown): v is string {
  return typeof v === "string" && /^[0-9a-f-]{36}$/i.test(v);
}

// An id written in clear by an earlier version of the record. It stays in the record until the
// protected store has taken it, so that a keyring that can't take it yet never costs the id.
let id_in_clear: string | null = null;
export function peek_id_in_clear(): string | null {
  return id_in_clear;
}
export function drop_id_in_clear() {
  id_in_clear = null;
}

export function create_privacy_store() {
  return persisted_store<PrivacyState>(
    (set) => ({
      adblock: true,
      vpn: false,
      vpnId: "",
      vpnBusy: false,
      keyringLocked: false,
      vpnFault: null,
      vpnHold: false,
      setAdblock: (adblock) => set({ adblock }),
      // Turning it on keeps held tabs held through the start; turning it off lets them go direct.
      setVpn: (vpn) => set((s) => ({ vpn, vpnBusy: vpn, keyringLocked: false, vpnFault: null, vpnHold: vpn && s.vpnHold })),
      // A start that has settled into "on" carries the tabs itself.
      setVpnBusy: (vpnBusy) => set((s) => ({ vpnBusy, vpnHold: s.vpnHold && (vpnBusy || !s.vpn) })),
      setVpnId: (vpnId) => set({ vpnId }),
      setKeyringLocked: () => set({ vpn: false, vpnBusy: false, keyringLocked: true, vpnHold: false }),
      setVpnFailed: (error) => set({ vpn: false, vpnBusy: false, vpnFault: start_fault(error), vpnHold: false }),
      setVpnEnded: (reason) =>
        set((s) => (s.vpn ? { vpn: false, vpnBusy: false, vpnFault: { kind: "ended", reason }, vpnHold: true } : {})),
    }),
    {
      key: "kiv-privacy",
      shape: { adblock: is_boolean, vpn: is_boolean },
      merge(_defaults, stored) {
        id_in_clear = is_tunnel_id(stored.vpnId) ? stored.vpnId : null;
        const out: Partial<PrivacyState> = {};
        if (typeof stored.adblock === "boolean") out.adblock = stored.adblock;
        // Stored on, the tunnel is yet to be started: it counts as starting from the first render.
        if (typeof stored.vpn === "boolean") Object.assign(out, { vpn: stored.vpn, vpnBusy: stored.vpn });
        return out;
      },
      record: (s) => ({ adblock: s.adblock, vpn: s.vpn, ...(id_in_clear === null ? {} : { vpnId: id_in_clear }) }),
    },
  );
}

export const privacy_store = create_privacy_store();
