import { createStore } from "zustand/vanilla";

export const zoom_steps = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3] as const;

export interface ZoomState {
  zoom: Record<string, number>;
  setZoom(tabId: string, factor: number): void;
  step(tabId: string, direction: 1 | -1): number;
  reset(tabId: string): void;
}

// The nearest step to a factor; on a tie the smaller (earlier) step wins.
export function nearest_step_index(factor: number): number {
  let best = 0;
  for (let i = 1; i < zoom_steps.length; i++) {
    if (Math.abs(zoom_steps[i] - factor) < Math.abs(zoom_steps[best] - factor)) best = i;
  }
  return best;
}

export function create_zoom_store() {
  return createStore<ZoomState>()((set, get) => ({
    zoom: {},
    setZoom: (tabId, factor) => set({ zoom: { ...get().zoom, [tabId]: factor } }),
    step(tabId, direction) {
      const i = nearest_step_index(get().zoom[tabId] ?? 1) + direction;
      const factor = zoom_steps[Math.min(zoom_steps.length - 1, Math.max(0, i))];
      get().setZoom(tabId, factor);
      return factor;
    },
    reset: (tabId) => get().setZoom(tabId, 1),
  }));
}

export const zoom_store = create_zoom_store();
