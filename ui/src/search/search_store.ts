import { persisted_store } from "../shared/persisted_store";
import { is_string } from "../shared/shape";
import { engine_by_id, type SearchEngine } from "./search_engines";

export interface SearchState {
  engineId: string;
  // Stored unchecked: an id that names no engine reads as the first one.
  setEngine(id: string): void;
  engine(): SearchEngine;
}

export function create_search_store() {
  return persisted_store<SearchState>(
    (set, get) => ({
      engineId: "duckduckgo",
      setEngine: (engineId) => set({ engineId }),
      engine: () => engine_by_id(get().engineId),
    }),
    { key: "kiv-search", shape: { engineId: is_string } },
  );
}

export const search_store = create_search_store();

// The current engine without going through a store action (actions write the record).
export function current_engine(): SearchEngine {
  return engine_by_id(search_store.getState().engineId);
}
