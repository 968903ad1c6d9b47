import { createStore, type StateCreator, type StoreApi } from "zustand/vanilla";
import { is_object, type Check } from "./shape";
import { record_budget, storage_cost } from "./storage_budget";
import { storage_status } from "./storage_status";

type Json = Record<string, unknown>;

// The data fields that make up the record, each with the shape a stored value must have to be
// taken; actions are never written.
export type Shape<S> = { [K in keyof S & string]?: Check };

export interface PersistOptions<S> {
  key: string;
  version?: number;
  shape: Shape<S>;
  // The fields of a stored state that replace the defaults (a deeper merge for stores that need one).
  merge?: (defaults: S, stored: Json) => Partial<S>;
  // A stored state of another version as this version reads it (a field renamed or converted).
  // What it gives is checked against the shape like any record, so without it every field that
  // still has its shape is kept and only the others fall back to their defaults.
  migrate?: (stored: Json, version: number) => Json;
  // A smaller record, to try when the full one is over the record's budget or the engine refuses
  // it; called again on what it gave until it gives null.
  shrink?: (record: Json) => Json | null;
  // The record's state when it is not the data fields as they stand (a store that keeps only part
  // of a list, say).
  record?: (state: S) => Json;
}

export type WriteOutcome = "written" | "shrunk" | "refused";

export interface PersistedStore<S> extends StoreApi<S> {
  // Writes the whole record now and says how far it got.
  persist(): WriteOutcome;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export interface StoredRecord {
  state: Json;
  // The version the record was written by; null when it names none.
  version: number | null;
}

export function read_record(key: string): StoredRecord | null {
  let text: string | null;
  try {
    text = storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
  if (text === null) return null;
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    console.error(`[Kiv] ${key}: the stored record is not JSON; starting from defaults`);
    return null;
  }
  if (!is_object(record)) {
    console.error(`[Kiv] ${key}: the stored record is not an object; starting from defaults`);
    return null;
  }
  if (!is_object(record.state)) {
    console.error(`[Kiv] ${key}: the stored record holds no state object; starting from defaults`);
    return null;
  }
  return { state: record.state, version: typeof record.version === "number" ? record.version : null };
}

// The stored state without the fields whose value is not of their shape, so that each of those
// falls back to its own default while the others are kept. Fields outside the shape pass as they
// are: a store's merge may read an older field of its own.
export function checked_fields<S>(key: string, stored: Json, shape: Shape<S>): Json {
  const out: Json = { ...stored };
  for (const [field, check] of Object.entries(shape) as [string, Check | undefined][]) {
    if (!Object.hasOwn(stored, field) || !check || check(stored[field])) continue;
    delete out[field];
    console.error(`[Kiv] ${key}: the stored field "${field}" is not of its shape; its default is used`);
  }
  return out;
}

// Each stored field replaces its default whole; fields the record lacks keep their defaults.
export function lay_over<S>(stored: Json, fields: readonly (keyof S & string)[]): Partial<S> {
  const out: Partial<S> = {};
  for (const f of fields) {
    if (Object.hasOwn(stored, f)) out[f] = stored[f] as S[typeof f];
  }
  return out;
}

// A store whose data fields live in one local-storage record `{state, version}`: read once when the
// store is made, written whole after every action and every direct change of its state.
export function persisted_store<S extends object>(
  init: StateCreator<S, [], []>,
  options: PersistOptions<S>,
): PersistedStore<S> {
  const { key, version = 0, shape } = options;
  const fields = Object.keys(shape) as (keyof S & string)[];
  const api = createStore<S>()(init) as PersistedStore<S>;
  const set_raw = api.setState;

  const stored = read_record(key);
  if (stored) {
    let state = stored.state;
    if (stored.version !== null && stored.version !== version) {
      console.info(`[Kiv] ${key}: a record of version ${stored.version} is read as version ${version}`);
      if (options.migrate) state = options.migrate(state, stored.version);
    }
    const defaults = api.getState();
    const checked = checked_fields(key, state, shape);
    set_raw((options.merge ?? ((_d, s) => lay_over<S>(s, fields)))(defaults, checked));
  }

  const budget = record_budget(key);
  let last_failure: string | null = null;
  const report = (what: string, e?: unknown) => {
    // One line per kind of failure, not one per keystroke.
    if (last_failure === what) return;
    last_failure = what;
    console.error(`[Kiv] ${key}: ${what}`, ...(e === undefined ? [] : [e]));
  };
  const refuse = (what: string, e?: unknown): WriteOutcome => {
    report(what, e);
    storage_status.getState().report("refused");
    return "refused";
  };

  api.persist = () => {
    const state = api.getState();
    let record: Json = options.record
      ? options.record(state)
      : Object.fromEntries(fields.map((f) => [f, state[f]]));
    const store = storage();
    if (!store) return "refused";
    let outcome: WriteOutcome = "written";
    let error: unknown;
    for (;;) {
      const text = JSON.stringify({ state: record, version });
      if (storage_cost(key, text) <= budget) {
        try {
          store.setItem(key, text);
          if (outcome === "written") last_failure = null;
          else report("the full record did not fit; a smaller one was kept");
          return outcome;
        } catch (e) {
          error = e;
        }
      }
      const smaller = options.shrink?.(record);
      if (!smaller) break;
      record = smaller;
      outcome = "shrunk";
    }
    return error === undefined
      ? refuse(`the record is over its share of local storage (${budget} bytes); it was not written`)
      : refuse("local storage refused the record", error);
  };

  api.setState = ((...args: Parameters<typeof set_raw>) => {
    set_raw(...args);
    api.persist();
  }) as typeof set_raw;

  const actions: Json = {};
  for (const [name, value] of Object.entries(api.getState())) {
    if (typeof value !== "function") continue;
    const action = value as (...a: unknown[]) => unknown;
    actions[name] = (...a: unknown[]) => {
      const result = action(...a);
      api.persist();
      return result;
    };
  }
  set_raw(actions as Partial<S>);
  return api;
}
