import { useLayoutEffect } from "react";
import { invoke, listen_for_effect } from "../bridge/ipc";
import { native_bridge } from "../bridge/native_bridge";
import { reload_page } from "../content/page_crash";
import { bookmark_store } from "../search/bookmark_store";
import { is_page_url } from "../shared/ids";
import { ui_store } from "../shared/ui_store";
import { NEW_TAB_URL, SETTINGS_URL, tab_store, type Tab } from "../tabs/tab_store";
import { zoom_store } from "../tabs/zoom_store";

export type CommandDispatcher = (id: string) => void;

export interface DispatcherFlags {
  toggleAi(): void;
  togglePalette(): void;
}

export const OMNIBOX_FOCUS_DELAY_MS = 60;

// A freshly created or clicked page web view holds the keyboard focus; this hands it back to the
// interface's own web view. Nobody waits for it, and a refusal changes nothing.
function focus_main_window() {
  invoke("window.set_focus", { label: "main" }).catch(() => {});
}

function set_zoom(label: string, factor: number) {
  native_bridge.setZoom(label, factor).catch(() => {});
}

// At once, so that keys typed straight after the command (the keyboard comes to the interface as
// the page that had it leaves) land in the field, and again once the window has been asked for
// the keyboard.
function focus_omnibox() {
  focus_main_window();
  const focus = () => document.getElementById("kiv-omnibox")?.focus();
  focus();
  setTimeout(focus, OMNIBOX_FOCUS_DELAY_MS);
}

function active_tab(): Tab | undefined {
  const { tabs, activeId } = tab_store.getState();
  return tabs.find((t) => t.id === activeId);
}

// The active tab when it shows a web page; page-bound commands do nothing on internal pages.
function active_web_tab(): Tab | null {
  const tab = active_tab();
  return tab && is_page_url(tab.url) ? tab : null;
}

// After the tab in front changed, the keyboard goes where the user looks: into a web tab's page
// (which takes it when it comes into the window; a page still to be created takes it as it is
// made), the address field on a new-tab page, the interface on its other pages. Otherwise the page
// that left would take the focus with it and typed keys would reach nothing.
export function focus_active_tab() {
  const web = active_web_tab();
  if (web) {
    // The interface's own field lets go too: an address field left focused keeps its suggestions
    // open, and they keep the page out of the window.
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    native_bridge.focus(web.id).catch(() => {});
  } else if (active_tab()?.url === NEW_TAB_URL) focus_omnibox();
  else focus_main_window();
}

function activate_at(index: number) {
  const { tabs, setActive } = tab_store.getState();
  const tab = tabs[index];
  if (tab) setActive(tab.id);
}

function step_tab(direction: 1 | -1) {
  const { tabs, activeId } = tab_store.getState();
  const n = tabs.length;
  if (n < 2) return;
  const i = tabs.findIndex((t) => t.id === activeId);
  activate_at(i < 0 ? 0 : (i + direction + n) % n);
}

// One stable function: every call reads the stores afresh, so long-lived listeners may keep it.
export function create_command_dispatcher(flags: DispatcherFlags): CommandDispatcher {
  const run = (id: string) => {
    const web = active_web_tab();
    const tabs = tab_store.getState();
    switch (id) {
      case "new-tab":
        return tabs.addTab();
      case "close-tab":
        if (tabs.tabs.some((t) => t.id === tabs.activeId)) tabs.closeTab(tabs.activeId);
        return;
      case "reopen-tab":
        return tabs.reopenClosed();
      case "next-tab":
        return step_tab(1);
      case "prev-tab":
        return step_tab(-1);
      case "settings":
        return tabs.openOrFocus(SETTINGS_URL);
      case "sidebar":
        return ui_store.getState().toggleSidebar();
      case "ai":
        focus_main_window();
        return flags.toggleAi();
      case "palette":
        focus_main_window();
        return flags.togglePalette();
      case "focus-omnibox":
        return focus_omnibox();
      case "find":
        if (!web) return;
        focus_main_window();
        return ui_store.getState().setFindOpen(true);
      case "bookmark":
        if (web) bookmark_store.getState().toggle(web.url, web.title || web.url);
        return;
      case "zoom-in":
      case "zoom-out":
        // The factor goes out even at the end of the steps, so a view that drifted is corrected.
        if (web) set_zoom(web.id, zoom_store.getState().step(web.id, id === "zoom-in" ? 1 : -1));
        return;
      case "zoom-reset":
        if (!web) return;
        zoom_store.getState().reset(web.id);
        return set_zoom(web.id, 1);
      // The page's own keys; a page that can't go back simply stays.
      case "back":
        if (web) native_bridge.back(web.id).catch(() => {});
        return;
      case "forward":
        if (web) native_bridge.forward(web.id).catch(() => {});
        return;
      case "reload":
      case "hard-reload":
        if (web) reload_page(web.id, id === "hard-reload").catch(() => {});
        return;
      case "print":
        if (web) native_bridge.print(web.id).catch(() => {});
        return;
    }
    const digit = /^tab-([1-9])$/.exec(id);
    if (digit) {
      const n = Number(digit[1]);
      const count = tabs.tabs.length;
      if (n === 9) activate_at(count - 1);
      else if (n <= count) activate_at(n - 1);
    }
  };
  return (id) => {
    try {
      const before = tab_store.getState().activeId;
      run(id);
      if (tab_store.getState().activeId !== before) focus_active_tab();
    } catch (e) {
      console.error(`[Kiv] command ${id} failed`, e);
    }
  };
}

// Key combinations by physical key, so they hold under any layout (a Cyrillic one included).
const PLAIN: Readonly<Record<string, string>> = {
  KeyT: "new-tab",
  KeyW: "close-tab",
  KeyJ: "ai",
  KeyL: "focus-omnibox",
  KeyK: "palette",
  KeyB: "sidebar",
  KeyF: "find",
  KeyD: "bookmark",
  Comma: "settings",
  Equal: "zoom-in",
  NumpadAdd: "zoom-in",
  Minus: "zoom-out",
  NumpadSubtract: "zoom-out",
  Digit0: "zoom-reset",
  Numpad0: "zoom-reset",
};

export interface ShortcutKey {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

// The keys every browser gives its pages, which act on the web tab in front: F5 and Ctrl+R reload,
// with Shift from the network, Alt+Left and Alt+Right go through its history, Ctrl+P prints it.
export function page_key_for(e: ShortcutKey): string | null {
  const ctrl = e.ctrlKey || e.metaKey;
  if (e.code === "F5" && !ctrl && !e.altKey) return e.shiftKey ? "hard-reload" : "reload";
  if (e.altKey && !ctrl && !e.shiftKey) {
    if (e.code === "ArrowLeft") return "back";
    if (e.code === "ArrowRight") return "forward";
    return null;
  }
  if (!ctrl || e.altKey) return null;
  if (e.code === "KeyR") return e.shiftKey ? "hard-reload" : "reload";
  if (e.code === "KeyP" && !e.shiftKey) return "print";
  return null;
}

// Ctrl+Tab and Ctrl+Shift+Tab never come this way: the engine loses every other one on its way to the
// document, so the interface's web view takes them natively and they arrive as kiv-cmd.
export function shortcut_for(e: ShortcutKey): string | null {
  const page = page_key_for(e);
  if (page) return page;
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  if (e.shiftKey) return e.code === "KeyT" ? "reopen-tab" : null;
  const digit = /^Digit([1-9])$/.exec(e.code);
  if (digit) return `tab-${digit[1]}`;
  return Object.hasOwn(PLAIN, e.code) ? PLAIN[e.code] : null;
}

// Commands raised by the key bridge inside pages; the sending view is ignored, commands act on the
// active tab. Subscribed as the interface is first laid out, before any effect asks for a page: a
// page made at start takes the keyboard at once, and a key pressed into it must find a listener.
export function useCommandEvents(dispatch: CommandDispatcher) {
  useLayoutEffect(
    () =>
      listen_for_effect<{ cmd?: unknown }>("kiv-cmd", (payload) => {
        const cmd = payload && typeof payload === "object" ? payload.cmd : undefined;
        if (typeof cmd === "string" && cmd !== "") dispatch(cmd);
      }),
    [dispatch],
  );
}

// Runs whatever has the focus, text fields included; only the found combinations lose their default.
// Listening from the commit that first draws the interface: a loaded machine runs the passive
// effects most of a second after the window shows the interface, and a key pressed meanwhile
// would be lost.
export function useShortcutKeys(dispatch: CommandDispatcher) {
  useLayoutEffect(() => {
    const on_key = (e: KeyboardEvent) => {
      const cmd = shortcut_for(e);
      if (!cmd) return;
      e.preventDefault();
      dispatch(cmd);
    };
    window.addEventListener("keydown", on_key);
    return () => window.removeEventListener("keydown", on_key);
  }, [dispatch]);
}
