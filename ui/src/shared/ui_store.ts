import { createStore } from "zustand/vanilla";

// Overlays that need the active page web view out of their way (page web views lie above the interface).
export type SuppressorId = "omnibox" | "chrome-popup" | "onboarding" | "palette" | (string & {});

export interface UiState {
  suppressors: SuppressorId[];
  suppressed: boolean;
  sidebarHidden: boolean;
  findOpen: boolean;
  rightInset: number;
  toggleSidebar(): void;
  setFindOpen(open: boolean): void;
  setRightInset(px: number): void;
  setSuppressor(id: SuppressorId, on: boolean): void;
}

export function create_ui_store() {
  return createStore<UiState>()((set, get) => ({
    suppressors: [],
    suppressed: false,
    sidebarHidden: false,
    findOpen: false,
    rightInset: 0,
    toggleSidebar: () => set({ sidebarHidden: !get().sidebarHidden }),
    setFindOpen: (findOpen) => set({ findOpen }),
    setRightInset: (rightInset) => set({ rightInset }),
    setSuppressor(id, on) {
      const current = get().suppressors;
      if (current.includes(id) === on) return;
      const suppressors = on ? [...current, id] : current.filter((s) => s !== id);
      set({ suppressors, suppressed: suppressors.length > 0 });
    },
  }));
}

export const ui_store = create_ui_store();
