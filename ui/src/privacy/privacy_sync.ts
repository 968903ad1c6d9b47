import { useEffect } from "react";
import { useStore } from "zustand";
import { native_bridge } from "../bridge/native_bridge";
import { random_uuid } from "../shared/ids";
import { privacy_store, is_tunnel_id, take_id_in_clear } from "./privacy_store";
import { memory_only_notice, PROTECTED_READ_TIMEOUT_MS, protected_store, read_protected } from "./protected_store";

export const TUNNEL_ID_KEY = "kiv-vpn-id";
// Tabs switch to the tunnel this long after it reported ready.
export const TUNNEL_SETTLE_MS = 1200;

type PrivacyStore = typeof privacy_store;

export const TUNNEL_ID_READ_TIMEOUT_MS = PROTECTED_READ_TIMEOUT_MS;

const memory_only = memory_only_notice("the tunnel id is");

const loading = new WeakMap<PrivacyStore, Promise<void>>();

// The tunnel id is read back from the protected store; the first start makes one and stores it.
// Without a protected store the id lives in memory for this run only, never in clear in local
// storage. Read once per store: a second reader must not make and store an id of its own.
export function load_tunnel_id(store: PrivacyStore = privacy_store): Promise<void> {
  let pending = loading.get(store);
  if (!pending) loading.set(store, (pending = read_tunnel_id(store)));
  return pending;
}

async function read_tunnel_id(store: PrivacyStore): Promise<void> {
  const in_clear = take_id_in_clear();
  let stored: string | null;
  try {
    stored = await read_protected(TUNNEL_ID_KEY);
  } catch (e) {
    memory_only(e);
    store.getState().setVpnId(in_clear ?? random_uuid());
    return;
  }
  if (is_tunnel_id(stored)) {
    store.getState().setVpnId(stored);
    return;
  }
  const id = in_clear ?? random_uuid();
  // Setting it writes the record again, without any copy in clear. The tunnel doesn't wait for
  // the protected store's write, which a keyring may hold until the user answers it.
  store.getState().setVpnId(id);
  protected_store.set(TUNNEL_ID_KEY, id).catch(memory_only);
}

// One run of the tunnel synchronisation; the returned function cancels it, after which an answer
// to its start leaves the switch alone (the newer run owns it).
export function run_tunnel(vpn: boolean, vpnId: string, store: PrivacyStore = privacy_store): () => void {
  let cancelled = false;
  let settle: ReturnType<typeof setTimeout> | undefined;
  const cancel = () => {
    cancelled = true;
    clearTimeout(settle);
  };
  if (!vpn) {
    store.getState().setVpnBusy(false);
    native_bridge.vpnStop().catch(() => {});
    return cancel;
  }
  store.getState().setVpnBusy(true);
  // Still being read back from the protected store; the run that follows it starts the tunnel.
  if (vpnId === "") return cancel;
  native_bridge.vpnStart(vpnId).then(
    () => {
      if (cancelled) return;
      settle = setTimeout(() => {
        if (!cancelled) store.getState().setVpnBusy(false);
      }, TUNNEL_SETTLE_MS);
    },
    (e: unknown) => {
      console.error("[Kiv] vpn start failed", e);
      if (cancelled) return;
      store.getState().setVpn(false);
      store.getState().setVpnBusy(false);
    },
  );
  return cancel;
}

// app_root's ad-blocking and tunnel synchronisations.
export function usePrivacySync() {
  const adblock = useStore(privacy_store, (s) => s.adblock);
  const vpn = useStore(privacy_store, (s) => s.vpn);
  const vpnId = useStore(privacy_store, (s) => s.vpnId);

  useEffect(() => {
    native_bridge.setAdblock(adblock).catch(() => {});
  }, [adblock]);

  useEffect(() => {
    void load_tunnel_id();
  }, []);

  useEffect(() => run_tunnel(vpn, vpnId), [vpn, vpnId]);
}
