import { useEffect, useLayoutEffect, type RefObject } from "react";
import { boxes_overlap } from "./menu_place";
import { ui_store, type SuppressorId } from "./ui_store";

// The element whose rectangle the active page web view takes.
export const PAGE_AREA_ID = "kiv-content-area";

function box_of(element: Element) {
  const r = element.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

// The page web views lie above the interface: a menu drawn over the page area would be hidden by
// the page and its clicks would go to the page. While the element covers part of that area the
// active page is parked under the suppressor `id`, so the menu shows and takes its clicks, and a
// click beside it lands on the interface's placeholder, which closes it. Measured after every
// change of `placed` (the menu's position, or null while it shows nowhere).
export function usePageCover(id: SuppressorId, element: RefObject<Element | null>, placed: unknown) {
  useLayoutEffect(() => {
    const area = document.getElementById(PAGE_AREA_ID);
    const covers = placed !== null && !!element.current && !!area && boxes_overlap(box_of(element.current), box_of(area));
    ui_store.getState().setSuppressor(id, covers);
  }, [id, element, placed]);
  useEffect(() => () => ui_store.getState().setSuppressor(id, false), [id]);
}
