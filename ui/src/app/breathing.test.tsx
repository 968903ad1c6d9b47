import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { BREATH_CYCLE_MS, BREATH_HOLD_MS, breath_end } from "./breathing";
import { TitleBar } from "./title_bar";
import { loading_store } from "../tabs/loading_store";
import { install_fake_ipc } from "../test/fake_ipc";

describe("breath_end", () => {
  test.each([
    ["activity at the start: the hold, in whole cycles", 0, 0, BREATH_HOLD_MS],
    ["a moment later: one cycle more", 0, 1, BREATH_HOLD_MS + BREATH_CYCLE_MS],
    ["on a cycle's edge", 0, BREATH_CYCLE_MS, BREATH_HOLD_MS + BREATH_CYCLE_MS],
    ["just past it", 0, BREATH_CYCLE_MS + 1, BREATH_HOLD_MS + 2 * BREATH_CYCLE_MS],
    ["counted from a later start", 7000, 7000, 7000 + BREATH_HOLD_MS],
  ])("%s", (_what, start, now, end) => {
    expect(breath_end(start, now)).toBe(end);
    expect((end - start) % BREATH_CYCLE_MS).toBe(0);
  });
});

describe("the title bar's logo", () => {
  let fake: ReturnType<typeof install_fake_ipc>;
  let hidden = false;
  beforeEach(() => {
    vi.useFakeTimers();
    fake = install_fake_ipc(() => null);
    hidden = false;
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => (hidden ? "hidden" : "visible"));
  });
  afterEach(() => {
    cleanup();
    fake.uninstall();
    vi.useRealTimers();
  });

  const breathing = (c: HTMLElement) => c.querySelector(".kiv-breathing .kiv-logo-breath") !== null;

  test("breathes from the start, rests when nothing happens, and wakes for the pointer, keys and loads", () => {
    const { container } = render(<TitleBar />);
    expect(breathing(container)).toBe(true);
    act(() => vi.advanceTimersByTime(BREATH_HOLD_MS - 1));
    expect(breathing(container)).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(breathing(container)).toBe(false);
    // At rest the logo keeps its glow and pose; only the animation stops.
    expect(container.querySelector(".kiv-logo-breath")).not.toBeNull();

    act(() => void window.dispatchEvent(new Event("pointermove")));
    expect(breathing(container)).toBe(true);
    act(() => vi.advanceTimersByTime(BREATH_HOLD_MS));
    expect(breathing(container)).toBe(false);

    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" })));
    expect(breathing(container)).toBe(true);
    act(() => vi.advanceTimersByTime(BREATH_HOLD_MS));
    expect(breathing(container)).toBe(false);

    act(() => loading_store.getState().setLoading("t1", true));
    expect(breathing(container)).toBe(true);
  });

  test("activity while breathing holds it on in whole cycles", () => {
    const { container } = render(<TitleBar />);
    act(() => vi.advanceTimersByTime(BREATH_HOLD_MS - 100));
    act(() => void window.dispatchEvent(new Event("pointermove")));
    act(() => vi.advanceTimersByTime(BREATH_HOLD_MS));
    expect(breathing(container)).toBe(true);
    // The breath began at 0 and the pointer moved at 9.9 s: it ends at 20 s, a whole cycle.
    act(() => vi.advanceTimersByTime(20000 - (2 * BREATH_HOLD_MS - 100) - 1));
    expect(breathing(container)).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(breathing(container)).toBe(false);
  });

  test("a hidden window doesn't wake it; coming back into view does", () => {
    const { container } = render(<TitleBar />);
    act(() => vi.advanceTimersByTime(BREATH_HOLD_MS));
    hidden = true;
    act(() => void window.dispatchEvent(new Event("pointermove")));
    act(() => loading_store.getState().setLoading("t2", true));
    expect(breathing(container)).toBe(false);
    hidden = false;
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(breathing(container)).toBe(true);
  });
});
