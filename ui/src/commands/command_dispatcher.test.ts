import { renderHook } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { bookmark_store } from "../search/bookmark_store";
import { ui_store } from "../shared/ui_store";
import { new_tab, tab_store } from "../tabs/tab_store";
import { zoom_store } from "../tabs/zoom_store";
import {
  OMNIBOX_FOCUS_DELAY_MS,
  create_command_dispatcher,
  shortcut_for,
  useCommandEvents,
  useShortcutKeys,
  type ShortcutKey,
} from "./command_dispatcher";

let ipc: ReturnType<typeof install_fake_ipc>;
const flags = { toggleAi: vi.fn(), togglePalette: vi.fn() };
const dispatch = create_command_dispatcher(flags);
const st = () => tab_store.getState();
const active_url = () => st().tabs.find((t) => t.id === st().activeId)?.url;

// Tabs with the given addresses, the one at `active` active.
function tabs(urls: string[], active = 0) {
  const list = urls.map((u) => new_tab(u));
  tab_store.setState({ tabs: list, activeId: list[active].id, closed: [] });
}

beforeEach(() => {
  localStorage.clear();
  ipc = install_fake_ipc(() => null);
  bookmark_store.setState({ bookmarks: [] });
  zoom_store.setState({ zoom: {} });
  ui_store.setState({ findOpen: false, sidebarHidden: false });
  flags.toggleAi.mockClear();
  flags.togglePalette.mockClear();
});
afterEach(() => ipc.uninstall());
// A new tab asks for the address field once more a moment later; that second ask must run while
// the test document still exists, and timers of one delay run in the order they were set.
afterAll(() => new Promise<void>((r) => setTimeout(r, OMNIBOX_FOCUS_DELAY_MS)));

const key = (code: string, mods: Partial<ShortcutKey> = {}): ShortcutKey => ({
  code,
  ctrlKey: true,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("shortcut_for", () => {
  test.each<[string, ShortcutKey, string | null]>([
    ["Ctrl+T", key("KeyT"), "new-tab"],
    ["Meta+T", key("KeyT", { ctrlKey: false, metaKey: true }), "new-tab"],
    ["Ctrl+Shift+T", key("KeyT", { shiftKey: true }), "reopen-tab"],
    ["Ctrl+Shift+W", key("KeyW", { shiftKey: true }), null],
    ["Ctrl+Alt+T", key("KeyT", { altKey: true }), null],
    ["AltGr (Ctrl+Alt) +K", key("KeyK", { altKey: true }), null],
    ["plain T", key("KeyT", { ctrlKey: false }), null],
    ["Ctrl+Tab (taken natively)", key("Tab"), null],
    ["Ctrl+Shift+Tab (taken natively)", key("Tab", { shiftKey: true }), null],
    ["Ctrl+Comma", key("Comma"), "settings"],
    ["Ctrl+NumpadAdd", key("NumpadAdd"), "zoom-in"],
    ["Ctrl+Minus", key("Minus"), "zoom-out"],
    ["Ctrl+Numpad0", key("Numpad0"), "zoom-reset"],
    ["Ctrl+Digit9", key("Digit9"), "tab-9"],
    ["Ctrl+Numpad5", key("Numpad5"), null],
    ["Ctrl+KeyC (copy)", key("KeyC"), null],
    // The keys every page gets, by physical key too.
    ["Ctrl+R", key("KeyR"), "reload"],
    ["Ctrl+Shift+R", key("KeyR", { shiftKey: true }), "hard-reload"],
    ["F5", key("F5", { ctrlKey: false }), "reload"],
    ["Shift+F5", key("F5", { ctrlKey: false, shiftKey: true }), "hard-reload"],
    ["Ctrl+F5", key("F5"), null],
    ["Alt+Left", key("ArrowLeft", { ctrlKey: false, altKey: true }), "back"],
    ["Alt+Right", key("ArrowRight", { ctrlKey: false, altKey: true }), "forward"],
    ["Alt+Shift+Left", key("ArrowLeft", { ctrlKey: false, altKey: true, shiftKey: true }), null],
    ["Ctrl+Left", key("ArrowLeft"), null],
    ["Ctrl+P", key("KeyP"), "print"],
    ["Ctrl+Alt+R", key("KeyR", { altKey: true }), null],
  ])("%s", (_name, k, want) => {
    expect(shortcut_for(k)).toBe(want);
  });

  test("the physical key decides under a Cyrillic layout, not the typed letter", () => {
    const ru_t = new KeyboardEvent("keydown", { code: "KeyT", key: "е", ctrlKey: true });
    const ru_k = new KeyboardEvent("keydown", { code: "KeyK", key: "л", ctrlKey: true });
    expect(shortcut_for(ru_t)).toBe("new-tab");
    expect(shortcut_for(ru_k)).toBe("palette");
    // A Latin letter typed on another physical key is not the shortcut.
    expect(shortcut_for(new KeyboardEvent("keydown", { code: "KeyN", key: "t", ctrlKey: true }))).toBeNull();
  });
});

describe("command_dispatcher", () => {
  test.each([
    ["next-tab", 2, 0],
    ["prev-tab", 0, 2],
    ["tab-9", 0, 2],
    ["tab-2", 0, 1],
    ["tab-5", 1, 1],
    ["no-such-command", 1, 1],
  ])("%s from position %i with three tabs ends at %i", (cmd, from, to) => {
    tabs(["https://a.test/", "https://b.test/", "https://c.test/"], from);
    dispatch(cmd);
    expect(st().activeId).toBe(st().tabs[to].id);
  });

  test("next and previous change nothing with one tab", () => {
    tabs(["https://a.test/"]);
    const before = st().activeId;
    dispatch("next-tab");
    dispatch("prev-tab");
    expect(st().activeId).toBe(before);
  });

  test("new, close and reopen act on the active tab", () => {
    tabs(["https://a.test/", "https://b.test/"], 1);
    dispatch("close-tab");
    expect(st().tabs.map((t) => t.url)).toEqual(["https://a.test/"]);
    dispatch("reopen-tab");
    expect(active_url()).toBe("https://b.test/");
    dispatch("new-tab");
    expect(active_url()).toBe("kiv://newtab");
    dispatch("settings");
    dispatch("settings");
    expect(st().tabs.filter((t) => t.url === "kiv://settings")).toHaveLength(1);
  });

  test("the page's own keys act natively on the web tab in front", async () => {
    tabs(["https://a.test/", "https://b.test/"], 1);
    const label = st().activeId;
    for (const cmd of ["back", "forward", "reload", "hard-reload", "print"]) dispatch(cmd);
    await flush();
    expect(ipc.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["webview_go_back", { label }],
      ["webview_go_forward", { label }],
      ["webview_reload", { label, fromNetwork: false }],
      ["webview_reload", { label, fromNetwork: true }],
      ["webview_print", { label }],
    ]);
  });

  test("page commands do nothing at all on internal pages", () => {
    tabs(["kiv://newtab", "kiv://settings"], 1);
    for (const cmd of ["find", "bookmark", "zoom-in", "zoom-out", "zoom-reset", "back", "forward", "reload", "hard-reload", "print"])
      dispatch(cmd);
    expect(ipc.calls).toEqual([]);
    expect(ui_store.getState().findOpen).toBe(false);
    expect(bookmark_store.getState().bookmarks).toEqual([]);
    expect(zoom_store.getState().zoom).toEqual({});
  });

  test("zoom sends the factor even at the last step; reset sends 1", () => {
    tabs(["HTTPS://a.test/"]);
    const id = st().activeId;
    zoom_store.getState().setZoom(id, 3);
    dispatch("zoom-in");
    dispatch("zoom-reset");
    const zooms = ipc.calls.filter((c) => c.cmd === "webview_set_zoom").map((c) => c.args);
    expect(zooms).toEqual([
      { label: id, factor: 3 },
      { label: id, factor: 1 },
    ]);
    expect(zoom_store.getState().zoom[id]).toBe(1);
  });

  test("bookmark twice adds then removes; the URL stands in for an empty title", () => {
    tabs(["https://a.test/"]);
    tab_store.getState().updateTab(st().activeId, { title: "" });
    dispatch("bookmark");
    expect(bookmark_store.getState().bookmarks.map((b) => [b.url, b.title])).toEqual([
      ["https://a.test/", "https://a.test/"],
    ]);
    dispatch("bookmark");
    expect(bookmark_store.getState().bookmarks).toEqual([]);
  });

  test("find, palette and ai ask for the window focus first", () => {
    tabs(["https://a.test/"]);
    dispatch("find");
    dispatch("palette");
    dispatch("ai");
    expect(ui_store.getState().findOpen).toBe(true);
    expect(flags.togglePalette).toHaveBeenCalledTimes(1);
    expect(flags.toggleAi).toHaveBeenCalledTimes(1);
    expect(ipc.calls.map((c) => [c.cmd, c.args])).toEqual(
      Array(3).fill(["window.set_focus", { label: "main" }]),
    );
  });

  test.each<[string, string[], number, [string, unknown][]]>([
    ["next-tab", ["https://a.test/", "https://b.test/"], 0, [["webview_focus", { label: "b" }]]],
    ["tab-9", ["https://a.test/", "kiv://settings"], 0, [["window.set_focus", { label: "main" }]]],
    ["close-tab", ["https://a.test/", "https://b.test/"], 1, [["webview_focus", { label: "a" }]]],
    ["settings", ["https://a.test/"], 0, [["window.set_focus", { label: "main" }]]],
    ["next-tab", ["https://a.test/"], 0, []],
    ["tab-1", ["https://a.test/", "https://b.test/"], 0, []],
    ["bookmark", ["https://a.test/"], 0, []],
    ["zoom-in", ["https://a.test/"], 0, [["webview_set_zoom", { label: "a", factor: 1.1 }]]],
  ])("after %s from %j at %i the keyboard goes where the user looks", (cmd, urls, from, calls) => {
    const list = urls.map((u, i) => ({ ...new_tab(u), id: "ab"[i] }));
    tab_store.setState({ tabs: list, activeId: list[from].id, closed: [] });
    dispatch(cmd);
    expect(ipc.calls.map((c) => [c.cmd, c.args])).toEqual(calls);
  });

  test("a new tab hands the keyboard to the address field; closing it lets go of the field for the page", async () => {
    vi.useFakeTimers();
    try {
      const field = document.createElement("input");
      field.id = "kiv-omnibox";
      document.body.append(field);
      tabs(["https://a.test/"]);
      dispatch("new-tab");
      expect(ipc.calls.map((c) => c.cmd)).toEqual(["window.set_focus"]);
      // At once: keys typed straight after the command land in the field.
      expect(document.activeElement).toBe(field);
      await vi.advanceTimersByTimeAsync(OMNIBOX_FOCUS_DELAY_MS);
      expect(document.activeElement).toBe(field);
      dispatch("close-tab");
      expect(ipc.calls.map((c) => [c.cmd, c.args]).at(-1)).toEqual(["webview_focus", { label: st().tabs[0].id }]);
      expect(document.activeElement).not.toBe(field);
      field.remove();
    } finally {
      vi.useRealTimers();
    }
  });

  test("sidebar toggles", () => {
    dispatch("sidebar");
    expect(ui_store.getState().sidebarHidden).toBe(true);
  });
});

describe("command feeds", () => {
  test("kiv-cmd payloads and found shortcuts reach the dispatcher; other keys keep their default", async () => {
    const seen = vi.fn();
    const { unmount } = renderHook(() => {
      useCommandEvents(seen);
      useShortcutKeys(seen);
    });
    await flush();
    ipc.fire("kiv-cmd", { cmd: "next-tab", label: "some-view" });
    ipc.fire("kiv-cmd", { cmd: "" });
    ipc.fire("kiv-cmd", "garbage");
    const ru_w = new KeyboardEvent("keydown", { code: "KeyW", key: "ц", ctrlKey: true, cancelable: true, bubbles: true });
    const copy = new KeyboardEvent("keydown", { code: "KeyC", key: "c", ctrlKey: true, cancelable: true });
    document.body.dispatchEvent(ru_w);
    window.dispatchEvent(copy);
    expect(seen.mock.calls).toEqual([["next-tab"], ["close-tab"]]);
    expect([ru_w.defaultPrevented, copy.defaultPrevented]).toEqual([true, false]);
    unmount();
    await flush();
    expect(ipc.listeners("kiv-cmd")).toBe(0);
  });
});
