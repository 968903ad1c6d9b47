import { createStore } from "zustand/vanilla";

// The toolbar's pop-ups, of which at most one is open: each button closes the others and opens or
// closes its own. The translate popover takes part under "translate", a site's permission prompt
// under "permission".
export type ToolbarPopup = "tunnel" | "downloads" | "translate" | "permission";

export interface PopupControl {
  shown: ToolbarPopup | null;
  // Counts the times the page beneath was given a new web view, which takes the keyboard focus: the
  // shown pop-up is then opened again above it, so that it keeps the focus and still closes on the
  // next click elsewhere.
  raised: number;
  raise(): void;
  toggle(id: ToolbarPopup): void;
  // Shows that pop-up unless another is shown (a prompt waits for the user's own pop-up to close).
  offer(id: ToolbarPopup): void;
  // Closes that pop-up if it is the one shown; without an id, whichever is shown.
  close(id?: ToolbarPopup): void;
}

export const popup_control = createStore<PopupControl>()((set, get) => ({
  shown: null,
  raised: 0,
  raise() {
    if (get().shown !== null) set({ raised: get().raised + 1 });
  },
  toggle: (id) => set({ shown: get().shown === id ? null : id }),
  offer(id) {
    if (get().shown === null) set({ shown: id });
  },
  close(id) {
    if (id === undefined || get().shown === id) set({ shown: null });
  },
}));

// A button's box, when it has one to open a pop-up under.
export function measured_box(el: HTMLElement | null): DOMRect | null {
  const r = el?.getBoundingClientRect();
  return r && (r.width > 0 || r.height > 0) ? r : null;
}
