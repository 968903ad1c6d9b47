import { createStore } from "zustand/vanilla";
import { without } from "../shared/records";

// How long "Wait" holds the notice back from a page that still doesn't answer.
export const WAIT_AGAIN_MS = 10000;

// Tabs whose page's web process has stopped answering. The notice stands in the page's place until
// the page answers again, or for a while after the user chose to wait.
export interface HangState {
  hung: Record<string, true>;
  waiting: Record<string, true>;
  setHung(tabId: string, hung: boolean): void;
  wait(tabId: string): void;
}

export function create_hang_store() {
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const stop_timer = (tabId: string) => {
    const timer = timers.get(tabId);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(tabId);
  };
  return createStore<HangState>()((set, get) => ({
    hung: {},
    waiting: {},
    setHung(tabId, hung) {
      if (hung) {
        if (!Object.hasOwn(get().hung, tabId)) set({ hung: { ...get().hung, [tabId]: true } });
        return;
      }
      stop_timer(tabId);
      set({ hung: without(get().hung, tabId), waiting: without(get().waiting, tabId) });
    },
    wait(tabId) {
      if (!Object.hasOwn(get().hung, tabId)) return;
      stop_timer(tabId);
      set({ waiting: { ...get().waiting, [tabId]: true } });
      timers.set(
        tabId,
        setTimeout(() => {
          timers.delete(tabId);
          set({ waiting: without(get().waiting, tabId) });
        }, WAIT_AGAIN_MS),
      );
    },
  }));
}

export const hang_store = create_hang_store();

// Whether the notice stands for that tab now.
export function hang_notice_shown(s: Pick<HangState, "hung" | "waiting">, tabId: string): boolean {
  return Object.hasOwn(s.hung, tabId) && !Object.hasOwn(s.waiting, tabId);
}
