import { useEffect, useRef, useState } from "react";
import { native_bridge } from "../bridge/native_bridge";
import { reload_page } from "../content/page_crash";
import { is_page_url } from "../shared/ids";
import { place_menu } from "../shared/menu_place";
import { usePageCover } from "../shared/page_cover";
import { SETTINGS_URL, tab_store } from "../tabs/tab_store";
import { ui_text } from "../texts/ui_text";

export interface MenuItem {
  label?: string;
  sc?: string;
  on?(): void;
  disabled?: boolean;
  sep?: true;
}

interface MenuState {
  x: number;
  y: number;
  items: MenuItem[];
}

export const MENU_WIDTH = 224;

// Estimated before drawing, so the menu never opens past the right or bottom edge.
export function menu_height(items: readonly MenuItem[]): number {
  return items.reduce((h, item) => h + (item.sep ? 11 : 32), 12);
}

export function menu_position(x: number, y: number, items: readonly MenuItem[], width: number, height: number) {
  return place_menu({ x, y }, { width: MENU_WIDTH, height: menu_height(items) }, { width, height }, { vertical: "clamp" });
}

function edit_items(target: HTMLElement): MenuItem[] {
  const run = (command: string) => () => {
    // The menu never took the focus, so a field that has it keeps its selection; focusing it
    // again would run its focus handler (the address field puts the page address back).
    if (document.activeElement !== target) target.focus();
    try {
      document.execCommand(command);
    } catch {
      // The engine may refuse, e.g. paste without clipboard access; the menu closes all the same.
    }
  };
  return [
    { label: ui_text("menu_cut"), sc: "Ctrl+X", on: run("cut") },
    { label: ui_text("menu_copy"), sc: "Ctrl+C", on: run("copy") },
    { label: ui_text("menu_paste"), sc: "Ctrl+V", on: run("paste") },
    { label: ui_text("menu_select_all"), sc: "Ctrl+A", on: run("selectAll") },
  ];
}

function navigation_items(): MenuItem[] {
  const { tabs, activeId } = tab_store.getState();
  const active = tabs.find((t) => t.id === activeId);
  const web = active && is_page_url(active.url) ? active : null;
  const page = (f: (label: string) => Promise<unknown>) => () => {
    if (web) f(web.id).catch(() => {});
  };
  return [
    { label: ui_text("menu_new_tab"), sc: "Ctrl+T", on: () => tab_store.getState().addTab() },
    { sep: true },
    { label: ui_text("menu_back"), on: page(native_bridge.back), disabled: !web },
    { label: ui_text("menu_forward"), on: page(native_bridge.forward), disabled: !web },
    { label: ui_text("menu_reload"), sc: "Ctrl+R", on: page(reload_page), disabled: !web },
    { sep: true },
    { label: ui_text("menu_settings"), sc: "Ctrl+,", on: () => tab_store.getState().openOrFocus(SETTINGS_URL) },
  ];
}

// The interface's own right-click menu: the engine's menu never shows over the interface, and
// elements with a menu of their own prevent the default before this listener sees the event.
export function ChromeMenu() {
  const [menu, setMenu] = useState<MenuState | null>(null);
  const box = useRef<HTMLDivElement>(null);
  usePageCover("chrome-menu", box, menu);

  useEffect(() => {
    const on_context = (e: MouseEvent) => {
      if (e.defaultPrevented) return;
      e.preventDefault();
      const target = e.target instanceof Element ? e.target : null;
      if (target?.closest("[data-kiv-chrome-menu]")) return;
      const edit = target?.closest<HTMLElement>('input, textarea, [contenteditable="true"]') ?? null;
      setMenu({ x: e.clientX, y: e.clientY, items: edit ? edit_items(edit) : navigation_items() });
    };
    document.addEventListener("contextmenu", on_context);
    return () => document.removeEventListener("contextmenu", on_context);
  }, []);

  const open = menu !== null;
  useEffect(() => {
    if (!open) return;
    const close = () => setMenu(null);
    const on_down = (e: MouseEvent) => {
      if (!(e.target instanceof Element && e.target.closest("[data-kiv-chrome-menu]"))) close();
    };
    const on_key = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("mousedown", on_down, true);
    window.addEventListener("keydown", on_key);
    window.addEventListener("resize", close);
    window.addEventListener("blur", close);
    return () => {
      window.removeEventListener("mousedown", on_down, true);
      window.removeEventListener("keydown", on_key);
      window.removeEventListener("resize", close);
      window.removeEventListener("blur", close);
    };
  }, [open]);

  if (!menu) return null;
  const { left, top } = menu_position(menu.x, menu.y, menu.items, window.innerWidth, window.innerHeight);
  return (
    <div
      ref={box}
      data-kiv-chrome-menu=""
      role="menu"
      // Above every overlay of the interface, the palette included, since it opens over any of them.
      className="chrome panel fixed z-[1500] rounded-lg border border-[var(--border)] p-1.5 shadow-2xl"
      style={{ left, top, width: MENU_WIDTH }}
      // A press on the menu leaves the keyboard focus where it was, with the edit target's selection.
      onMouseDown={(e) => e.preventDefault()}
    >
      {menu.items.map((item, i) =>
        item.sep ? (
          <div key={i} className="mx-2 my-1.5 h-px bg-[var(--border)]" />
        ) : (
          <button
            key={i}
            type="button"
            role="menuitem"
            disabled={item.disabled}
            onClick={() => {
              if (item.disabled) return;
              item.on?.();
              setMenu(null);
            }}
            className={
              "flex h-8 w-full items-center justify-between gap-4 rounded-md px-3 text-[13px] text-[var(--text)] " +
              (item.disabled ? "opacity-40" : "hover:bg-[var(--surface-hover)]")
            }
          >
            <span className="whitespace-nowrap">{item.label}</span>
            {item.sc && <span className="text-[11px] text-[var(--text-dim)]">{item.sc}</span>}
          </button>
        ),
      )}
    </div>
  );
}
