import { expect, test } from "vitest";
import { create_zoom_store } from "./zoom_store";

test.each([
  [undefined, 1, 1.1],
  [3, 1, 3],
  [0.25, -1, 0.25],
  [1.2, 1, 1.5],
  [1.875, 1, 2],
  [1.875, -1, 1.5],
  [0.1, -1, 0.25],
  [9, 1, 3],
] as const)("step from %s by %s gives %s", (from, dir, want) => {
  const z = create_zoom_store();
  if (from !== undefined) z.getState().setZoom("t", from);
  expect(z.getState().step("t", dir)).toBe(want);
  expect(z.getState().zoom.t).toBe(want);
});
