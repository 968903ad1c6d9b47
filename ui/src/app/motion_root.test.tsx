import { act, cleanup, render, screen } from "@testing-library/react";
import { MotionGlobalConfig, useReducedMotionConfig } from "framer-motion";
import { afterEach, expect, test, vi } from "vitest";
import { customize_defaults, customize_store } from "../theme/customize_store";
import { MotionRoot } from "./motion_root";

function Probe() {
  return <span data-testid="still">{String(useReducedMotionConfig())}</span>;
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  customize_store.setState(customize_defaults());
  MotionGlobalConfig.skipAnimations = false;
});

// A desktop whose reduced-motion setting is as given, and which says so when it changes.
function desktop(reduced: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return reduced;
    },
    addEventListener: (_: string, f: () => void) => listeners.add(f),
    removeEventListener: (_: string, f: () => void) => listeners.delete(f),
  };
  vi.stubGlobal("matchMedia", () => query as unknown as MediaQueryList);
  return (next: boolean) => {
    reduced = next;
    listeners.forEach((f) => f());
  };
}

test.each([
  ["nothing asks for less motion", {}, false, "false"],
  ["Reduce motion is on", { reduceMotion: true }, false, "true"],
  ["performance mode is on", { performanceMode: true }, false, "true"],
  ["the desktop asks for less motion", {}, true, "true"],
])("when %s every motion component is told so", (_, settings, reduced, still) => {
  desktop(reduced);
  customize_store.setState(settings);
  render(
    <MotionRoot>
      <Probe />
    </MotionRoot>,
  );
  expect(screen.getByTestId("still").textContent).toBe(still);
  expect(MotionGlobalConfig.skipAnimations).toBe(still === "true");
});

test("a switch turned while the interface runs reaches what is mounted", () => {
  const turn = desktop(false);
  render(
    <MotionRoot>
      <Probe />
    </MotionRoot>,
  );
  act(() => customize_store.getState().set({ reduceMotion: true }));
  expect(screen.getByTestId("still").textContent).toBe("true");
  act(() => customize_store.getState().set({ reduceMotion: false }));
  expect(MotionGlobalConfig.skipAnimations).toBe(false);
  act(() => turn(true));
  expect(screen.getByTestId("still").textContent).toBe("true");
  expect(MotionGlobalConfig.skipAnimations).toBe(true);
});
