import { createStore } from "zustand/vanilla";

export interface LoadingState {
  loading: Record<string, boolean>;
  setLoading(tabId: string, flag: boolean): void;
}

export function create_loading_store() {
  return createStore<LoadingState>()((set, get) => ({
    loading: {},
    setLoading(tabId, flag) {
      if ((get().loading[tabId] ?? false) === flag) return;
      set({ loading: { ...get().loading, [tabId]: flag } });
    },
  }));
}

export const loading_store = create_loading_store();
