// Where a menu opened at a point stands so that the whole of it lies inside the window, and
// whether it covers the page area (the page web views lie above the interface and would hide it).

export interface Size {
  width: number;
  height: number;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

// Every menu keeps this far from the window's right and bottom edges.
export const MENU_EDGE = 8;

export interface PlaceOptions {
  // The left edge never lies further right than this.
  maxLeft?: number;
  // "clamp": pushed up until it keeps the margin. "flip": it opens upwards from the point when it
  // doesn't fit below, and is clamped only when it fits neither way.
  vertical: "clamp" | "flip";
}

export function place_menu(
  point: { x: number; y: number },
  menu: Size,
  window: Size,
  { maxLeft = Infinity, vertical }: PlaceOptions,
): { left: number; top: number } {
  const left = Math.min(point.x, maxLeft, window.width - menu.width - MENU_EDGE);
  const lowest = window.height - menu.height - MENU_EDGE;
  if (vertical === "clamp" || point.y <= lowest) return { left, top: Math.min(point.y, lowest) };
  const above = point.y - menu.height;
  return { left, top: above >= MENU_EDGE ? above : Math.max(MENU_EDGE, lowest) };
}

// Touching edges don't count: a menu that ends where the page area begins hides none of it.
export function boxes_overlap(a: Box, b: Box): boolean {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}
