import { memory_only_notice, protected_store, store_missing } from "../privacy/protected_store";
import { persisted_store } from "../shared/persisted_store";
import { is_boolean, is_string } from "../shared/shape";
import { ai_providers, provider_by_id } from "./ai_providers";

export interface AiState {
  provider: string;
  model: string;
  // The user's keys by provider id. Held in the protected store, never in the local-storage record;
  // empty until they have been read back (load_keys).
  apiKeys: Record<string, string>;
  useShared: boolean;
  sharedEndpoint: string;
  setProvider(id: string): void;
  setModel(model: string): void;
  setApiKey(provider: string, key: string): void;
  setUseShared(on: boolean): void;
  setSharedEndpoint(url: string): void;
}

// The shared endpoint in use, if any; without one the provider's own route applies.
export function shared_endpoint(s: Pick<AiState, "useShared" | "sharedEndpoint">): string | null {
  return s.useShared && s.sharedEndpoint !== "" ? s.sharedEndpoint : null;
}

export const AI_KEY_PREFIX = "kiv-ai-key-";
export const ai_key_name = (provider: string) => AI_KEY_PREFIX + provider;

// The protected store's writes of one key, one at a time and in order; while one runs, only the
// newest of the keys typed meanwhile is written after it.
function key_writer(memory_only: (e: unknown) => void) {
  const running = new Set<string>();
  const next = new Map<string, string>();
  const write = (provider: string, key: string) => {
    running.add(provider);
    const name = ai_key_name(provider);
    const done = key === "" ? protected_store.delete(name) : protected_store.set(name, key);
    done.catch(memory_only).finally(() => {
      running.delete(provider);
      const newer = next.get(provider);
      if (newer === undefined) return;
      next.delete(provider);
      write(provider, newer);
    });
  };
  return (provider: string, key: string) => {
    if (running.has(provider)) next.set(provider, key);
    else write(provider, key);
  };
}

export function create_ai_store() {
  const memory_only = memory_only_notice("AI keys are");
  const write_key = key_writer(memory_only);
  // Keys the user has set in this run; a late read-back must not replace them.
  const set_here = new Set<string>();
  const store = persisted_store<AiState>(
    (set, get) => ({
      provider: "groq",
      model: "llama-3.3-70b-versatile",
      apiKeys: {},
      // Off until there is an endpoint to use: on with none, it would promise an assistant without a
      // key while every request still needs one.
      useShared: false,
      sharedEndpoint: "",
      setProvider: (provider) => {
        const known = provider_by_id(provider);
        set(known ? { provider, model: known.defaultModel } : { provider });
      },
      setModel: (model) => set({ model }),
      setApiKey: (provider, key) => {
        set_here.add(provider);
        set({ apiKeys: { ...get().apiKeys, [provider]: key } });
        write_key(provider, key);
      },
      setUseShared: (useShared) => set({ useShared }),
      setSharedEndpoint: (sharedEndpoint) => set({ sharedEndpoint }),
    }),
    {
      key: "kiv-ai",
      shape: { provider: is_string, model: is_string, useShared: is_boolean, sharedEndpoint: is_string },
    },
  );

  // Read back when first needed (the AI panel or its settings tab), not at start: a locked keyring
  // would put up its prompt before the user has asked for anything. One key after another, so that
  // a keyring asks once and the reads after the first find it open; a read that failed is tried
  // again the next time the keys are needed.
  let reading: Promise<void> | null = null;
  let read = false;
  const read_keys = async () => {
    for (const { id } of ai_providers) {
      let key: string | null;
      try {
        key = await protected_store.get(ai_key_name(id));
      } catch (e) {
        if (store_missing(e)) memory_only(e);
        else console.warn("[Kiv] the keyring keeps the AI keys out of reach; they are read again when next needed", e);
        return false;
      }
      if (!key || set_here.has(id)) continue;
      // Straight into the state: reading a key back is no action, and the record has no keys anyway.
      store.setState({ apiKeys: { ...store.getState().apiKeys, [id]: key } });
    }
    return true;
  };
  const load_keys = (): Promise<void> => {
    if (read) return Promise.resolve();
    reading ??= read_keys().then((ok) => {
      read = ok;
      reading = null;
    });
    return reading;
  };
  return Object.assign(store, { load_keys });
}

export const ai_store = create_ai_store();
