import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { TooltipLayer, place_tooltip } from "./tooltip_layer";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const tip = { width: 60, height: 20 };
const win = { width: 1000, height: 600 };
const at = (left: number, top: number, width = 40, height = 20) => ({ left, top, width, height });
const buttons = at(862, 0, 138, 36);

test.each([
  ["200 px down, room below: under it, centred", at(100, 200), win, [], { left: 90, top: 228 }],
  ["200 px down, no room below: over it", at(100, 200), { width: 1000, height: 240 }, [], { left: 90, top: 172 }],
  ["near the top: over it, off the page area", at(100, 44), win, [], { left: 90, top: 16 }],
  ["at the left edge: pushed inside the window", at(0, 70, 20), win, [], { left: 4, top: 42 }],
  ["at the right edge: pushed inside the window", at(980, 200, 20), win, [], { left: 936, top: 228 }],
  ["under the window buttons: beside it, towards the middle", at(950, 44), win, [buttons], { left: 882, top: 44 }],
  ["near the window buttons but clear of them: over it", at(700, 44), win, [buttons], { left: 690, top: 16 }],
  ["at the left under a box to avoid: beside it, to the right", at(10, 44), win, [at(0, 0, 100, 36)], { left: 58, top: 44 }],
])("placement: %s", (_n, anchor, window, avoid, expected) => {
  expect(place_tooltip(anchor, tip, window, avoid)).toEqual(expected);
});

function setup() {
  render(
    <>
      <TooltipLayer />
      <button data-tooltip="Reload">
        <span>icon</span>
      </button>
      <button data-tooltip="">none</button>
    </>,
  );
  return screen.getByText("icon");
}

test("shows after 350 ms for the nearest element with a tooltip, hides on mouseout", () => {
  const inner = setup();
  fireEvent.mouseOver(inner);
  act(() => vi.advanceTimersByTime(349));
  expect(screen.queryByRole("tooltip")).toBeNull();
  act(() => vi.advanceTimersByTime(1));
  expect(screen.getByRole("tooltip").textContent).toBe("Reload");
  fireEvent.mouseOut(inner);
  expect(screen.queryByRole("tooltip")).toBeNull();
});

test("a mouse press cancels a pending tooltip and hides a shown one", () => {
  const inner = setup();
  fireEvent.mouseOver(inner);
  fireEvent.mouseDown(document.body);
  act(() => vi.advanceTimersByTime(1000));
  expect(screen.queryByRole("tooltip")).toBeNull();
  fireEvent.mouseOver(inner);
  act(() => vi.advanceTimersByTime(350));
  fireEvent.mouseDown(inner);
  expect(screen.queryByRole("tooltip")).toBeNull();
});

test("an empty tooltip attribute shows nothing", () => {
  setup();
  fireEvent.mouseOver(screen.getByText("none"));
  act(() => vi.advanceTimersByTime(1000));
  expect(screen.queryByRole("tooltip")).toBeNull();
});
