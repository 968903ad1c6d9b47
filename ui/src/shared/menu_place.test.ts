import { describe, expect, test } from "vitest";
import { boxes_overlap, place_menu, type PlaceOptions } from "./menu_place";

const win = { width: 1280, height: 820 };

describe("place_menu", () => {
  const cases: [string, { x: number; y: number }, { width: number; height: number }, PlaceOptions, { left: number; top: number }][] = [
    ["fits below and to the right", { x: 300, y: 100 }, { width: 224, height: 194 }, { vertical: "clamp" }, { left: 300, top: 100 }],
    ["clamped 8 px inside the right and bottom edges", { x: 1230, y: 770 }, { width: 224, height: 194 }, { vertical: "clamp" }, { left: 1048, top: 618 }],
    ["exactly at the bottom margin stays", { x: 10, y: 618 }, { width: 224, height: 194 }, { vertical: "clamp" }, { left: 10, top: 618 }],
    ["a tab row near the bottom flips up and ends at the pointer", { x: 120, y: 651 }, { width: 190, height: 286 }, { vertical: "flip", maxLeft: 40 }, { left: 40, top: 365 }],
    ["flip keeps a menu that fits below where it is", { x: 20, y: 526 }, { width: 190, height: 286 }, { vertical: "flip", maxLeft: 40 }, { left: 20, top: 526 }],
    ["fitting neither way it is clamped to the bottom margin", { x: 20, y: 300 }, { width: 190, height: 600 }, { vertical: "flip", maxLeft: 40 }, { left: 20, top: 212 }],
    ["taller than the window it starts at the top margin", { x: 20, y: 400 }, { width: 190, height: 900 }, { vertical: "flip", maxLeft: 40 }, { left: 20, top: 8 }],
  ];
  test.each(cases)("%s", (_, point, menu, options, want) => {
    expect(place_menu(point, menu, win, options)).toEqual(want);
    const { left, top } = place_menu(point, menu, win, options);
    if (menu.height <= win.height - 16) expect(top + menu.height).toBeLessThanOrEqual(win.height - 8);
    expect(left + menu.width).toBeLessThanOrEqual(win.width - 8);
  });
});

describe("boxes_overlap", () => {
  const page = { left: 238, top: 84, width: 1034, height: 728 };
  test.each([
    ["a menu reaching into the page area", { left: 40, top: 300, width: 220, height: 200 }, true],
    ["a menu ending where the page area begins", { left: 40, top: 300, width: 198, height: 200 }, false],
    ["a menu above the page area", { left: 300, top: 0, width: 224, height: 84 }, false],
    ["a menu inside the page area", { left: 400, top: 400, width: 10, height: 10 }, true],
  ])("%s", (_, menu, want) => {
    expect(boxes_overlap(menu, page)).toBe(want);
    expect(boxes_overlap(page, menu)).toBe(want);
  });
});
