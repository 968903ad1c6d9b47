import { useEffect } from "react";
import { useStore } from "zustand";
import { listen_for_effect } from "../bridge/ipc";
import { native_bridge } from "../bridge/native_bridge";
import { random_uuid } from "../shared/ids";
import { drop_id_in_clear, is_tunnel_id, peek_id_in_clear, privacy_store } from "./privacy_store";
import { memory_only_notice, protected_store, store_missing } from "./protected_store";

export const TUNNEL_ID_KEY = "kiv-vpn-id";
// Tabs switch to the tunnel this long after it reported ready.
export const TUNNEL_SETTLE_MS = 1200;

type PrivacyStore = typeof privacy_store;

const memory_only = memory_only_notice("the tunnel id is");

const loading = new WeakMap<PrivacyStore, Promise<string | null>>();

// The tunnel id, read from the protected store when the tunnel is first to start, not before: a
// keyring may put up a prompt, and nobody has asked for anything at start-up. Only a keyring that
// has no such secret gets a new id; a locked, refusing or silent one answers null and keeps the one
// it holds for the next try. Without a protected store at all the id lives in memory for this run,
// never in clear in local storage. One read at a time per store, so a second reader never makes and
// stores an id of its own; a read that came back empty-handed is tried again next time.
export function load_tunnel_id(store: PrivacyStore = privacy_store): Promise<string | null> {
  let pending = loading.get(store);
  if (!pending) {
    pending = read_tunnel_id(store).then((id) => {
      if (id === null) loading.delete(store);
      return id;
    });
    loading.set(store, pending);
  }
  return pending;
}

async function read_tunnel_id(store: PrivacyStore): Promise<string | null> {
  const known = store.getState().vpnId;
  if (known !== "") return known;
  let stored: string | null;
  try {
    stored = await protected_store.get(TUNNEL_ID_KEY);
  } catch (e) {
    if (!store_missing(e)) {
      console.warn("[Kiv] the keyring keeps the tunnel id out of reach", e);
      return null;
    }
    memory_only(e);
    const id = peek_id_in_clear() ?? random_uuid();
    store.getState().setVpnId(id);
    return id;
  }
  if (is_tunnel_id(stored)) {
    drop_id_in_clear();
    store.getState().setVpnId(stored);
    return stored;
  }
  const in_clear = peek_id_in_clear();
  const id = in_clear ?? random_uuid();
  store.getState().setVpnId(id);
  // The tunnel doesn't wait for the write, which a keyring may hold until the user answers it. An id
  // still kept in clear leaves the record once the protected store has it.
  protected_store.set(TUNNEL_ID_KEY, id).then(() => {
    if (in_clear === null || peek_id_in_clear() !== in_clear) return;
    drop_id_in_clear();
    store.persist();
  }, memory_only);
  return id;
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
  if (vpnId === "") {
    // Once read, the id changes and the run that follows starts the tunnel.
    void load_tunnel_id(store).then((id) => {
      if (id === null && !cancelled) store.getState().setKeyringLocked();
    });
    return cancel;
  }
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
      store.getState().setVpnFailed(e);
    },
  );
  return cancel;
}

// The native side tells when the tunnel's child has ended by itself (payload: the reason).
export const TUNNEL_ENDED_EVENT = "kiv-vpn-ended";

export function handle_tunnel_ended(payload: unknown, store: PrivacyStore = privacy_store) {
  const reason = typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>).reason : undefined;
  store.getState().setVpnEnded(typeof reason === "string" ? reason : "");
}

// app_root's ad-blocking and tunnel synchronisations.
export function usePrivacySync() {
  const adblock = useStore(privacy_store, (s) => s.adblock);
  const vpn = useStore(privacy_store, (s) => s.vpn);
  const vpnId = useStore(privacy_store, (s) => s.vpnId);

  useEffect(() => {
    native_bridge.setAdblock(adblock).catch(() => {});
  }, [adblock]);

  useEffect(() => run_tunnel(vpn, vpnId), [vpn, vpnId]);

  useEffect(() => listen_for_effect(TUNNEL_ENDED_EVENT, (payload) => handle_tunnel_ended(payload)), []);
}
