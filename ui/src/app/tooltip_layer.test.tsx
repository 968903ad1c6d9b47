import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { TooltipLayer, place_tooltip } from "./tooltip_layer";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const rect = (top: number, height: number) => new DOMRect(100, top, 40, height);

test.each([
  ["near the top, room below", 40, 20, 1000, false],
  ["200 px down, 100 px left below", 200, 20, 320, true],
  ["200 px down, no room below", 200, 20, 250, false],
])("placement: %s", (_n, top, height, window_height, below) => {
  const p = place_tooltip(rect(top, height), window_height);
  expect(p).toEqual({ x: 120, y: below ? top + height + 8 : top - 8, below });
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
