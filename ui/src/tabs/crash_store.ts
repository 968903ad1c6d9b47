import { createStore } from "zustand/vanilla";

// Tabs whose page's web process ended under them, each with the address it showed then. Typing
// another address into such a tab leaves the notice behind; a restart forgets it.
export interface CrashState {
  crashed: Record<string, string>;
  markCrashed(tabId: string, url: string): void;
  clearCrash(tabId: string): void;
}

export function create_crash_store() {
  return createStore<CrashState>()((set, get) => ({
    crashed: {},
    markCrashed(tabId, url) {
      if (get().crashed[tabId] === url) return;
      set({ crashed: { ...get().crashed, [tabId]: url } });
    },
    clearCrash(tabId) {
      if (!(tabId in get().crashed)) return;
      const rest = { ...get().crashed };
      delete rest[tabId];
      set({ crashed: rest });
    },
  }));
}

export const crash_store = create_crash_store();

export function is_crashed(crashed: Record<string, string>, tab: { id: string; url: string }): boolean {
  return Object.hasOwn(crashed, tab.id) && crashed[tab.id] === tab.url;
}
