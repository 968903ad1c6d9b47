import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MotionGlobalConfig } from "framer-motion";
import { afterEach, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { tab_store, type Folder, type Tab } from "../tabs/tab_store";
import { ui_store } from "../shared/ui_store";
import { locale_store } from "../texts/locale_store";
import { Sidebar } from "./sidebar";
import { favicon_url } from "./tab_favicon";
import { TAB_DRAG_TYPE } from "./sidebar_groups";

const tab = (id: string, extra: Partial<Tab> = {}): Tab => ({
  id,
  title: `T-${id}`,
  url: `https://${id}.kiv.test/`,
  folderId: null,
  pinned: false,
  ...extra,
});
const folder = (id: string, extra: Partial<Folder> = {}): Folder => ({ id, name: `F-${id}`, expanded: true, pinned: false, ...extra });

let fake: ReturnType<typeof install_fake_ipc>;
const state = () => tab_store.getState();
const ids = () => state().tabs.map((t) => t.id);
const row = (id: string) => document.querySelector(`[data-tab-id="${id}"]`) as HTMLElement;
const shown = () => Array.from(document.querySelectorAll("[data-tab-id]")).map((e) => e.getAttribute("data-tab-id"));
const header = (name: string) =>
  screen.getAllByTestId("folder-header").find((h) => h.textContent?.includes(name)) as HTMLElement;
const drag = (from: string, onto: HTMLElement) => {
  const data = new Map<string, string>();
  const transfer = {
    get types() {
      return [...data.keys()];
    },
    setData: (k: string, v: string) => void data.set(k, v),
    getData: (k: string) => data.get(k) ?? "",
    effectAllowed: "",
    dropEffect: "",
  };
  fireEvent.dragStart(row(from), { dataTransfer: transfer });
  fireEvent.dragOver(onto, { dataTransfer: transfer });
  fireEvent.drop(onto, { dataTransfer: transfer });
};
const menu = (target: HTMLElement, x = 100, y = 50) => fireEvent.contextMenu(target, { clientX: x, clientY: y });
const items = () => screen.queryAllByRole("menuitem").map((b) => b.textContent);

function open(tabs: Tab[], folders: Folder[] = [], activeId = tabs[0].id) {
  tab_store.setState({ tabs, folders, activeId, closed: [] });
  return render(<Sidebar hidden={false} onToggleAI={() => {}} />);
}

beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});
beforeEach(() => {
  fake = install_fake_ipc(() => null);
  locale_store.setState({ locale: "en" });
  ui_store.setState({ sidebarHidden: false });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
});

describe("list", () => {
  test("pinned tabs outside folders are tiles first, then pinned folders, folders, loose tabs; pinned rows have no close", () => {
    open(
      [tab("a"), tab("p", { pinned: true }), tab("b", { folderId: "f2" }), tab("q", { pinned: true, folderId: "f1" }), tab("c")],
      [folder("f1"), folder("f2", { pinned: true })],
    );
    expect(within(screen.getByTestId("tiles")).getAllByRole("tab").map((e) => e.dataset.tabId)).toEqual(["p"]);
    // The pinned folder f2 comes before f1 despite the stored order.
    expect(shown()).toEqual(["p", "b", "q", "a", "c"]);
    expect(screen.getAllByTestId("folder-header").map((h) => h.textContent)).toEqual(["F-f2", "F-f1"]);
    expect(within(row("p")).queryByRole("button")).toBeNull();
    expect(within(row("q")).queryByRole("button", { name: /^Close / })).toBeNull();
    expect(within(row("a")).getByRole("button", { name: /^Close / })).toBeTruthy();
  });

  test("click activates, close closes without activating, new tab appends a new-tab page", async () => {
    open([tab("a"), tab("b"), tab("c")], [], "c");
    fireEvent.click(row("a"));
    expect(state().activeId).toBe("a");
    expect(row("a").getAttribute("aria-selected")).toBe("true");

    fireEvent.click(within(row("b")).getByRole("button", { name: /^Close / }));
    expect(ids()).toEqual(["a", "c"]);
    expect(state().activeId).toBe("a");
    await waitFor(() => expect(row("b")).toBeNull());

    fireEvent.click(screen.getByRole("button", { name: "New Tab" }));
    expect(state().tabs.at(-1)?.url).toBe("kiv://newtab");
    expect(state().activeId).toBe(state().tabs.at(-1)?.id);
  });

  test("hidden: zero width, transparent, no pointer input", () => {
    tab_store.setState({ tabs: [tab("a")], folders: [], activeId: "a" });
    render(<Sidebar hidden onToggleAI={() => {}} />);
    const aside = screen.getByTestId("sidebar");
    expect([aside.style.width, aside.style.opacity, aside.style.pointerEvents]).toEqual(["0px", "0", "none"]);
  });
});

describe("folders", () => {
  test("collapse hides a folder's tabs; a tab dropped on a collapsed header joins it and keeps its place", async () => {
    open([tab("a"), tab("b", { folderId: "f" }), tab("c")], [folder("f")]);
    fireEvent.click(within(header("F-f")).getByText("F-f"));
    expect(state().folders[0].expanded).toBe(false);
    await waitFor(() => expect(row("b")).toBeNull());

    drag("c", header("F-f"));
    expect(state().tabs.find((t) => t.id === "c")?.folderId).toBe("f");
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(state().folders[0].expanded).toBe(false);
  });

  test("new folder: Enter adds the trimmed name, blanks add none, Escape cancels", () => {
    open([tab("a")]);
    const field = () => screen.getByPlaceholderText("Folder name");
    for (const [text, k] of [["  Work  ", "Enter"], ["   ", "Enter"], ["Later", "Escape"], ["Home", "blur"]]) {
      fireEvent.click(screen.getByRole("button", { name: "New folder" }));
      fireEvent.change(field(), { target: { value: text } });
      if (k === "blur") fireEvent.blur(field());
      else fireEvent.keyDown(field(), { key: k });
      expect(screen.queryByPlaceholderText("Folder name")).toBeNull();
    }
    expect(state().folders.map((f) => [f.name, f.expanded, f.pinned])).toEqual([
      ["Work", true, false],
      ["Home", true, false],
    ]);
  });

  test("rename through the folder menu; blanks keep the old name; delete leaves tabs open outside", () => {
    open([tab("a", { folderId: "f" }), tab("p", { folderId: "f", pinned: true })], [folder("f")]);
    menu(header("F-f"));
    expect(items()).toEqual(["Add tab here", "Pin folder", "Rename", "Delete folder"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Rename" }));
    const field = screen.getByRole("textbox", { name: "Rename" });
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(state().folders[0].name).toBe("F-f");

    menu(header("F-f"));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete folder" }));
    expect(state().folders).toEqual([]);
    expect(state().tabs.map((t) => [t.id, t.folderId])).toEqual([["a", null], ["p", null]]);
    expect(within(screen.getByTestId("tiles")).getAllByRole("tab").map((e) => e.dataset.tabId)).toEqual(["p"]);
  });
});

describe("tab menu", () => {
  test("move submenu only with folders, no_folder first; the menu's left edge is at most 40 px", () => {
    const view = open([tab("a")]);
    menu(row("a"), 300, 70);
    expect(screen.queryByRole("group", { name: "Move to" })).toBeNull();
    expect(screen.getByRole("menu").style.left).toBe("40px");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    view.unmount();

    open([tab("a")], [folder("f1"), folder("f2")]);
    menu(row("a"), 20, 70);
    expect(screen.getByRole("menu").style.left).toBe("20px");
    const move = within(screen.getByRole("group", { name: "Move to" })).getAllByRole("menuitem");
    expect(move.map((b) => b.textContent)).toEqual(["(no folder)", "F-f1", "F-f2"]);
    fireEvent.click(move[2]);
    expect(state().tabs[0].folderId).toBe("f2");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test("rename on double-click: Enter sets the title, keys stay out of the shortcuts; blanks keep it", () => {
    open([tab("a")]);
    let reached = 0;
    const on_key = () => reached++;
    window.addEventListener("keydown", on_key);
    try {
      fireEvent.doubleClick(within(row("a")).getByText("T-a"));
      const field = screen.getByRole("textbox", { name: "Rename" });
      fireEvent.change(field, { target: { value: "  Mine " } });
      fireEvent.keyDown(field, { key: "Enter" });
      expect(state().tabs[0].title).toBe("Mine");
      expect(reached).toBe(0);
    } finally {
      window.removeEventListener("keydown", on_key);
    }
    fireEvent.doubleClick(within(row("a")).getByText("Mine"));
    const field = screen.getByRole("textbox", { name: "Rename" });
    fireEvent.change(field, { target: { value: " " } });
    act(() => field.blur());
    expect(state().tabs[0].title).toBe("Mine");
  });

  test("a pinned tile's close item unpins and closes it", () => {
    open([tab("a"), tab("p", { pinned: true })]);
    menu(row("p"));
    expect(items()).toEqual(["Unpin tab", "Duplicate", "Rename", "Close other tabs", "Close anyway (unpin first)"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Close anyway (unpin first)" }));
    expect(ids()).toEqual(["a"]);
  });
});

test("a tile renamed through its menu gets its field beneath the tiles; clicks in it don't activate", () => {
  open([tab("a"), tab("p", { pinned: true })]);
  menu(row("p"));
  fireEvent.click(screen.getByRole("menuitem", { name: "Rename" }));
  const field = within(screen.getByTestId("tiles")).getByRole("textbox", { name: "Rename" });
  expect((field as HTMLInputElement).value).toBe("T-p");
  fireEvent.click(field);
  expect(state().activeId).toBe("a");
  fireEvent.change(field, { target: { value: "Mail" } });
  fireEvent.keyDown(field, { key: "Enter" });
  expect(row("p").getAttribute("data-tooltip")).toBe("Mail");
});

describe("drag and drop", () => {
  test("onto a later row lands after it, onto an earlier row before it; a row takes the target's folder", () => {
    open([tab("a"), tab("b"), tab("c"), tab("d"), tab("x", { folderId: "f" })], [folder("f")]);
    drag("a", row("c"));
    expect(ids()).toEqual(["b", "c", "a", "d", "x"]);
    drag("a", row("b"));
    expect(ids()).toEqual(["a", "b", "c", "d", "x"]);
    drag("d", row("x"));
    expect(state().tabs.find((t) => t.id === "d")?.folderId).toBe("f");
    drag("d", row("d"));
    expect(ids()).toEqual(["a", "b", "c", "x", "d"]);
  });
});

test("favicon address from the host over https; none without a host; kiv pages show the globe", () => {
  expect(favicon_url("https://sub.kiv.test:8080/a?b")).toBe("https://icons.duckduckgo.com/ip3/sub.kiv.test.ico");
  expect(favicon_url("not a url")).toBeNull();
  expect(favicon_url("data:text/plain,x")).toBeNull();
  open([tab("k", { url: "kiv://settings" }), tab("w")]);
  expect(within(row("k")).getByTestId("favicon-globe")).toBeTruthy();
  const img = row("w").querySelector("img")!;
  fireEvent.error(img);
  expect(within(row("w")).getByTestId("favicon-globe")).toBeTruthy();
});

test("drop data of another kind changes nothing", () => {
  open([tab("a"), tab("b")]);
  fireEvent.drop(row("b"), { dataTransfer: { types: ["text/plain"], getData: (k: string) => (k === TAB_DRAG_TYPE ? "" : "a") } });
  expect(ids()).toEqual(["a", "b"]);
});
