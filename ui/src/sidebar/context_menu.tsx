import { motion } from "framer-motion";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { place_menu } from "../shared/menu_place";
import { usePageCover } from "../shared/page_cover";

export interface MenuItem {
  type: "item" | "separator" | "submenu";
  label?: string;
  icon?: ReactNode;
  danger?: boolean;
  onClick?: () => void;
  items?: MenuItem[];
}

// The menu never starts further right than this, so it stays clear of the page beside the sidebar.
export const MENU_MAX_LEFT = 40;

export interface ContextMenuProps {
  x: number;
  y: number;
  items: MenuItem[];
  onClose: () => void;
}

const item_class = (danger: boolean | undefined, small: boolean) =>
  "flex w-full items-center gap-[0.625rem] border-0 bg-transparent px-[0.75rem] py-[0.5rem] text-left " +
  (small ? "text-[12px] " : "text-[12.5px] ") +
  (danger ? "text-red-400 hover:bg-red-500/10" : "text-[var(--text)] hover:bg-[var(--surface-hover)]");

export function ContextMenu({ x, y, items, onClose }: ContextMenuProps) {
  const box = useRef<HTMLDivElement>(null);
  // Drawn once unseen at the pointer to learn its size, then placed inside the window before the
  // first paint: opened low in the window it opens upwards from the pointer.
  const [placed, setPlaced] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    setPlaced(place_menu({ x, y }, size, { width: window.innerWidth, height: window.innerHeight }, { maxLeft: MENU_MAX_LEFT, vertical: "flip" }));
  }, [x, y, items]);
  usePageCover("sidebar-menu", box, placed);

  useEffect(() => {
    const on_down = (e: PointerEvent | MouseEvent) => {
      if (box.current && e.target instanceof Node && box.current.contains(e.target)) return;
      onClose();
    };
    const on_key = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    document.addEventListener("pointerdown", on_down, true);
    document.addEventListener("mousedown", on_down, true);
    document.addEventListener("keydown", on_key, true);
    // A click into a page beside the menu goes to that page's own web view, which takes the focus.
    window.addEventListener("blur", onClose);
    return () => {
      document.removeEventListener("pointerdown", on_down, true);
      document.removeEventListener("mousedown", on_down, true);
      document.removeEventListener("keydown", on_key, true);
      window.removeEventListener("blur", onClose);
    };
  }, [onClose]);

  const choose = (item: MenuItem) => {
    item.onClick?.();
    onClose();
  };

  const entry = (item: MenuItem, index: number, small = false): ReactNode => {
    if (item.type === "separator") {
      return <div key={index} role="separator" className="my-[0.25rem] h-px bg-[var(--border)]" />;
    }
    if (item.type === "submenu") {
      return (
        <div key={index} role="group" aria-label={item.label}>
          <div className="px-[0.75rem] pb-[0.125rem] pt-[0.375rem] text-[11px] uppercase text-[var(--text-dim)]">
            {item.label}
          </div>
          {(item.items ?? []).filter((i) => i.type === "item").map((i, n) => entry(i, n, true))}
        </div>
      );
    }
    return (
      <button key={index} type="button" role="menuitem" className={item_class(item.danger, small)} onClick={() => choose(item)}>
        {item.icon && (
          <span className={"flex shrink-0 " + (item.danger ? "text-red-400" : "text-[var(--text-dim)]")}>{item.icon}</span>
        )}
        <span className="min-w-0 flex-1 truncate">{item.label}</span>
      </button>
    );
  };

  return createPortal(
    <motion.div
      ref={box}
      role="menu"
      initial={{ opacity: 0, y: -4 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.12 }}
      onContextMenu={(e) => e.preventDefault()}
      className="chrome panel fixed z-[999] min-w-[180px] overflow-hidden rounded-lg border border-solid border-[var(--border)] py-[0.25rem] shadow-2xl"
      style={placed ?? { left: Math.min(x, MENU_MAX_LEFT), top: y, visibility: "hidden" }}
    >
      {items.map((item, i) => entry(item, i))}
    </motion.div>,
    document.body,
  );
}
