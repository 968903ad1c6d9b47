import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookmark_store } from "../search/bookmark_store";
import { history_store } from "../search/history_store";
import { new_tab, tab_store, type Tab } from "../tabs/tab_store";
import type { TextKey } from "../texts/interface_texts";
import { text_for } from "../texts/ui_text";
import { install_fake_ipc } from "../test/fake_ipc";
import { CommandPalette } from "./command_palette";
import { palette_entries, short_url, type PaletteActions, type PaletteInputs } from "./palette_entries";

const t = (key: TextKey) => text_for("en", key);
const noop: PaletteActions = {
  addTab: vi.fn(),
  openSettings: vi.fn(),
  toggleAi: vi.fn(),
  closeTab: vi.fn(),
  reopenClosed: vi.fn(),
  setActive: vi.fn(),
  setTheme: vi.fn(),
};
const tab = (id: string, url: string, title: string): Tab => ({ id, url, title, folderId: null, pinned: false });
const inputs = (over: Partial<PaletteInputs> = {}): PaletteInputs => ({
  query: "",
  tabs: [],
  activeId: "",
  closed: [],
  bookmarks: [],
  history: [],
  ...over,
});
const ids = (over: Partial<PaletteInputs>) => palette_entries(inputs(over), t, noop).map((e) => e.id);

describe("palette_entries", () => {
  test("a fresh new tab is not listed, the same tab after navigating is; reopen needs a closed tab", () => {
    const fresh = tab("n", "kiv://newtab", "New Tab");
    expect(ids({ tabs: [fresh] })).toEqual(["a:newtab", "a:settings", "a:ai", "a:close", "th:dark", "th:light", "th:glass"]);
    const moved = ids({
      tabs: [tab("n", "kiv://newtab", "Renamed"), tab("w", "https://a.test/", "")],
      closed: [{ url: "https://b.test/", title: "B", folderId: null, closedAt: 1 }],
    });
    expect(moved).toContain("a:reopen");
    expect(moved.filter((id) => id.startsWith("t:"))).toEqual(["t:n", "t:w"]);
  });

  test("the query filters every section by label or hint, case-insensitively and untrimmed", () => {
    const over = {
      tabs: [tab("w", "https://Docs.test/x", "Reading")],
      bookmarks: [{ id: "b1", url: "https://docs.test/b", title: "Manual", addedAt: 1 }],
      history: [{ url: "https://other.test/", title: "Docs elsewhere", visitedAt: 1, visits: 1 } as never],
    };
    expect(ids({ ...over, query: "DOCS" })).toEqual(["t:w", "b:b1", "h:https://other.test/"]);
    expect(ids({ ...over, query: "dark" })).toEqual(["th:dark"]);
    expect(ids({ ...over, query: " elsewhere" })).toEqual(["h:https://other.test/"]);
    expect(ids({ ...over, query: "elsewhere " })).toEqual([]);
  });

  test("shortened URLs drop only a lower-case scheme and keep 40 characters", () => {
    expect(short_url("https://a.test/" + "x".repeat(50))).toBe("a.test/" + "x".repeat(33));
    expect(short_url("HTTP://a.test/")).toBe("HTTP://a.test/");
  });
});

describe("command_palette", () => {
  beforeEach(() => {
    localStorage.clear();
    const tabs = ["https://a.test/", "https://ab.test/", "https://abc.test/"].map((u) => new_tab(u));
    tab_store.setState({ tabs, activeId: tabs[0].id, closed: [] });
    bookmark_store.setState({ bookmarks: [] });
    history_store.setState({ entries: [] });
  });
  afterEach(cleanup);

  test("typing resets the selection; Enter runs the selected entry and closes", () => {
    const onClose = vi.fn();
    render(<CommandPalette open onClose={onClose} onToggleAI={vi.fn()} />);
    const box = screen.getByPlaceholderText(t("cmd_palette_placeholder"));
    fireEvent.change(box, { target: { value: "test" } });
    fireEvent.keyDown(box, { key: "ArrowDown" });
    fireEvent.keyDown(box, { key: "ArrowDown" });
    fireEvent.change(box, { target: { value: "test/" } });
    const rows = screen.getAllByRole("button");
    expect(rows.map((r) => r.getAttribute("aria-selected"))).toEqual(["true", "false", "false"]);
    for (let i = 0; i < 5; i++) fireEvent.keyDown(box, { key: "ArrowDown" });
    fireEvent.keyDown(box, { key: "Enter" });
    expect(tab_store.getState().activeId).toBe(tab_store.getState().tabs[2].id);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("no match shows No results and Enter keeps it open; Escape and the backdrop close it", () => {
    const onClose = vi.fn();
    render(<CommandPalette open onClose={onClose} onToggleAI={vi.fn()} />);
    const box = screen.getByPlaceholderText(t("cmd_palette_placeholder"));
    fireEvent.change(box, { target: { value: "zzz-nothing" } });
    expect(screen.getByText("No results")).toBeTruthy();
    fireEvent.keyDown(box, { key: "Enter" });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(box);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(box, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  test("once it closes, the keyboard goes to the tab in front: a web page's own view, else the interface", () => {
    const ipc = install_fake_ipc(() => null);
    try {
      const { rerender } = render(<CommandPalette open={false} onClose={vi.fn()} onToggleAI={vi.fn()} />);
      rerender(<CommandPalette open onClose={vi.fn()} onToggleAI={vi.fn()} />);
      expect(ipc.calls).toEqual([]);
      rerender(<CommandPalette open={false} onClose={vi.fn()} onToggleAI={vi.fn()} />);
      const { activeId, tabs } = tab_store.getState();
      expect(ipc.calls.map((c) => [c.cmd, c.args])).toEqual([["webview_focus", { label: activeId }]]);
      act(() => tab_store.setState({ tabs: [...tabs, new_tab("kiv://settings")], activeId: "" }));
      act(() => tab_store.setState({ activeId: tab_store.getState().tabs[3].id }));
      rerender(<CommandPalette open onClose={vi.fn()} onToggleAI={vi.fn()} />);
      rerender(<CommandPalette open={false} onClose={vi.fn()} onToggleAI={vi.fn()} />);
      expect(ipc.calls.map((c) => c.cmd)).toEqual(["webview_focus", "window.set_focus"]);
    } finally {
      ipc.uninstall();
    }
  });
});
