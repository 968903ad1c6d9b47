import { useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { customize_store, type CustomizeSettings } from "./customize_store";

const DESKTOP_QUERY = "(prefers-reduced-motion: reduce)";

// The interface stands still when the user asked for less motion or for speed, or when the
// desktop asks every program for less motion (the engine passes that on as the media feature).
export function motion_off(c: Pick<CustomizeSettings, "reduceMotion" | "performanceMode">, desktopReduced: boolean): boolean {
  return c.reduceMotion || c.performanceMode || desktopReduced;
}

function desktop_query(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(DESKTOP_QUERY) : null;
}

function subscribe(changed: () => void) {
  const list = desktop_query();
  list?.addEventListener("change", changed);
  return () => list?.removeEventListener("change", changed);
}

export function useDesktopReducedMotion(): boolean {
  return useSyncExternalStore(subscribe, () => desktop_query()?.matches ?? false);
}

export function useMotionOff(): boolean {
  const reduceMotion = useStore(customize_store, (s) => s.reduceMotion);
  const performanceMode = useStore(customize_store, (s) => s.performanceMode);
  return motion_off({ reduceMotion, performanceMode }, useDesktopReducedMotion());
}
