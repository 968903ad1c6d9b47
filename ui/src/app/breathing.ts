import { useEffect, useState } from "react";
import { loading_store } from "../tabs/loading_store";

// The title bar's logo breathes while something happens (the window opens or comes back into
// view, the pointer moves over the interface, a page loads) and for a while after, then rests. A
// repaint of the interface composites the whole window again on this toolkit, whatever the size of
// the change, so a logo that never stopped would keep the idle browser busy.
export const BREATH_CYCLE_MS = 5000;
export const BREATH_HOLD_MS = 10000;

// When breathing that began at `start` should end if the last activity was at `now`: whole cycles
// only, so that the logo comes to rest in the pose it started from.
export function breath_end(start: number, now: number): number {
  const cycles = Math.max(1, Math.ceil((now + BREATH_HOLD_MS - start) / BREATH_CYCLE_MS));
  return start + cycles * BREATH_CYCLE_MS;
}

export function useBreathing(): boolean {
  const [breathing, setBreathing] = useState(true);
  useEffect(() => {
    let start = Date.now();
    let end = breath_end(start, start);
    let timer: ReturnType<typeof setTimeout> | null = null;
    const rest = () => {
      timer = null;
      setBreathing(false);
    };
    const arm = () => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(rest, end - Date.now());
    };
    const poke = () => {
      if (document.visibilityState === "hidden") return;
      const now = Date.now();
      if (timer === null) {
        start = now;
        end = breath_end(start, now);
        setBreathing(true);
        arm();
        return;
      }
      // Re-armed once a cycle at most, however fast the pointer moves.
      const next = breath_end(start, now);
      if (next > end) {
        end = next;
        arm();
      }
    };
    const visibility = () => {
      if (document.visibilityState === "visible") poke();
    };
    arm();
    window.addEventListener("pointermove", poke, { passive: true });
    window.addEventListener("keydown", poke, true);
    window.addEventListener("focus", poke);
    document.addEventListener("visibilitychange", visibility);
    const unsubscribe = loading_store.subscribe(poke);
    return () => {
      if (timer !== null) clearTimeout(timer);
      window.removeEventListener("pointermove", poke);
      window.removeEventListener("keydown", poke, true);
      window.removeEventListener("focus", poke);
      document.removeEventListener("visibilitychange", visibility);
      unsubscribe();
    };
  }, []);
  return breathing;
}
