import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { boxes_overlap, type Box, type Size } from "../shared/menu_place";

interface Tip {
  anchor: Box;
  text: string;
}

export const TOOLTIP_DELAY_MS = 350;

// The element the window's own buttons (minimise, maximise, close) stand in; no tooltip covers it.
export const WINDOW_BUTTONS_ATTR = "data-kiv-window-buttons";

// Tooltips keep this far from the window's edges, and this far from the element they name.
const TIP_EDGE = 4;
const TIP_GAP = 8;

// The nearest element from the target up to (not including) the body with a non-empty tooltip.
function tooltip_element(target: EventTarget | null): Element | null {
  let el = target instanceof Element ? target : null;
  while (el && el !== document.body) {
    if (el.getAttribute("data-tooltip")) return el;
    el = el.parentElement;
  }
  return null;
}

const box_of = (r: DOMRect): Box => ({ left: r.left, top: r.top, width: r.width, height: r.height });

// Below the element, or above it when it sits near the window's top: tooltips of the title bar and
// toolbar never fall over the page area, where a page web view would hide them. Centred on the
// element but pushed back inside the window; where that would cover a box to avoid (the window's
// own buttons), it goes beside the element, on the side towards the window's middle.
export function place_tooltip(anchor: Box, tip: Size, window: Size, avoid: readonly Box[] = []): { left: number; top: number } {
  const centre = anchor.left + anchor.width / 2;
  const inside_x = (x: number) => Math.max(TIP_EDGE, Math.min(x, window.width - tip.width - TIP_EDGE));
  const column = inside_x(centre - tip.width / 2);
  const below = { left: column, top: anchor.top + anchor.height + TIP_GAP };
  const above = { left: column, top: anchor.top - TIP_GAP - tip.height };
  const row = anchor.top + anchor.height / 2 - tip.height / 2;
  const before = { left: anchor.left - TIP_GAP - tip.width, top: row };
  const after = { left: anchor.left + anchor.width + TIP_GAP, top: row };
  const vertical = anchor.top > 90 ? [below, above] : [above];
  const sides = centre > window.width / 2 ? [before, after] : [after, before];
  const fits = (p: { left: number; top: number }) =>
    p.left >= TIP_EDGE &&
    p.top >= TIP_EDGE &&
    p.left + tip.width <= window.width - TIP_EDGE &&
    p.top + tip.height <= window.height - TIP_EDGE &&
    !avoid.some((b) => boxes_overlap({ ...p, ...tip }, b));
  return [...vertical, ...sides].find(fits) ?? vertical[0];
}

export function TooltipLayer() {
  const [tip, setTip] = useState<Tip | null>(null);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const cancel = () => {
      clearTimeout(timer);
      timer = undefined;
    };
    const hide = () => {
      cancel();
      setTip(null);
    };
    const over = (e: Event) => {
      const el = tooltip_element(e.target);
      if (!el) return;
      cancel();
      timer = setTimeout(() => {
        timer = undefined;
        setTip({ anchor: box_of(el.getBoundingClientRect()), text: el.getAttribute("data-tooltip") ?? "" });
      }, TOOLTIP_DELAY_MS);
    };
    const out = (e: Event) => {
      if (tooltip_element(e.target)) hide();
    };
    document.addEventListener("mouseover", over, true);
    document.addEventListener("mouseout", out, true);
    document.addEventListener("mousedown", hide, true);
    return () => {
      cancel();
      document.removeEventListener("mouseover", over, true);
      document.removeEventListener("mouseout", out, true);
      document.removeEventListener("mousedown", hide, true);
    };
  }, []);

  // Placed once drawn, before it is painted: where it goes depends on its own size.
  const box = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (!tip || !el) {
      setAt(null);
      return;
    }
    const avoid = [...document.querySelectorAll(`[${WINDOW_BUTTONS_ATTR}]`)].map((b) => box_of(b.getBoundingClientRect()));
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    setAt(place_tooltip(tip.anchor, size, { width: window.innerWidth, height: window.innerHeight }, avoid));
  }, [tip]);

  if (!tip || !tip.text) return null;
  return (
    <div
      ref={box}
      role="tooltip"
      className={
        "chrome panel pointer-events-none fixed z-[200] rounded-[var(--radius,12px)] border border-solid " +
        "border-[var(--border)] px-[8.125px] py-[3.25px] text-[11.5px] whitespace-nowrap text-[var(--text)] shadow-2xl"
      }
      style={at ? { left: at.left, top: at.top } : { left: 0, top: 0, visibility: "hidden" }}
    >
      {tip.text}
    </div>
  );
}
