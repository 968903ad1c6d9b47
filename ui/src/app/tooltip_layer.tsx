import { useEffect, useState } from "react";

interface Tip {
  x: number;
  y: number;
  text: string;
  below: boolean;
}

export const TOOLTIP_DELAY_MS = 350;

// The nearest element from the target up to (not including) the body with a non-empty tooltip.
function tooltip_element(target: EventTarget | null): Element | null {
  let el = target instanceof Element ? target : null;
  while (el && el !== document.body) {
    if (el.getAttribute("data-tooltip")) return el;
    el = el.parentElement;
  }
  return null;
}

// Below the element unless it sits near the window's top or there is no room under it, so tooltips
// of the title bar and toolbar never fall over the page area, where a page web view would hide them.
export function place_tooltip(rect: DOMRect, window_height: number): Omit<Tip, "text"> {
  const below = rect.top > 90 && rect.bottom + 44 <= window_height;
  return { x: rect.left + rect.width / 2, y: below ? rect.bottom + 8 : rect.top - 8, below };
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
        const place = place_tooltip(el.getBoundingClientRect(), window.innerHeight);
        setTip({ ...place, text: el.getAttribute("data-tooltip") ?? "" });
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

  if (!tip || !tip.text) return null;
  return (
    <div
      role="tooltip"
      className={
        "chrome pointer-events-none fixed z-[200] rounded-[var(--radius,12px)] border border-solid " +
        "border-[var(--border)] px-[8.125px] py-[3.25px] text-[11.5px] whitespace-nowrap text-[var(--text)] shadow-2xl"
      }
      style={{
        left: tip.x,
        top: tip.y,
        transform: tip.below ? "translateX(-50%)" : "translate(-50%, -100%)",
      }}
    >
      {tip.text}
    </div>
  );
}
