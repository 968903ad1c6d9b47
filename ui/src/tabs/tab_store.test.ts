import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { create_tab_store, type Tab } from "./tab_store";

let store: ReturnType<typeof create_tab_store>;
const st = () => store.getState();
const urls = () => st().tabs.map((t) => t.url);
const record = () => JSON.parse(localStorage.getItem("kiv-state")!);

// Tabs a, b, c, ... with web addresses, the first one active.
function open(...names: string[]): Tab[] {
  for (const n of names) st().addTab(`https://${n}.test/`);
  st().closeTab(st().tabs[0].id);
  st().setActive(st().tabs[0].id);
  return st().tabs;
}
const id = (name: string) => st().tabs.find((t) => t.url === `https://${name}.test/`)!.id;

beforeEach(() => {
  localStorage.clear();
  store = create_tab_store();
});
afterEach(() => localStorage.clear());

describe("tab_store", () => {
  test("starts with one new tab, active", () => {
    expect(st().tabs).toEqual([
      { id: st().activeId, title: "New Tab", url: "kiv://newtab", folderId: null, pinned: false },
    ]);
    expect(st().folders).toEqual([]);
    expect(st().closed).toEqual([]);
    expect(st().wallpaper).toBeNull();
  });

  test.each([
    ["middle", "b", "c"],
    ["last", "c", "b"],
    ["first", "a", "b"],
  ])("closing the active %s tab activates its right neighbour, else its left", (_w, closing, next) => {
    open("a", "b", "c");
    st().setActive(id(closing));
    st().closeTab(id(closing));
    expect(st().activeId).toBe(id(next));
  });

  test("closing an inactive tab leaves the active one alone", () => {
    open("a", "b", "c");
    st().setActive(id("c"));
    st().closeTab(id("a"));
    expect(st().activeId).toBe(id("c"));
  });

  test("closing the last unpinned tab leaves exactly one new active tab and records the web page", () => {
    open("a");
    st().closeTab(id("a"));
    expect(urls()).toEqual(["kiv://newtab"]);
    expect(st().activeId).toBe(st().tabs[0].id);
    expect(st().closed.map((c) => c.url)).toEqual(["https://a.test/"]);
  });

  test("pinned tabs never close, also when alone", () => {
    const [a] = open("a");
    st().toggleTabPin(a.id);
    st().closeTab(a.id);
    expect(st().tabs).toHaveLength(1);
    expect(st().closed).toEqual([]);
  });

  test("closed keeps only web pages, newest first, at most 25", () => {
    st().addTab("kiv://settings");
    st().closeTab(st().tabs[1].id);
    st().closeTab(st().tabs[0].id); // the new tab
    expect(st().closed).toEqual([]);
    for (let i = 0; i < 26; i++) {
      st().addTab(i % 2 ? `HTTPS://p${i}.test/` : `http://p${i}.test/`);
      st().closeTab(st().activeId);
    }
    expect(st().closed).toHaveLength(25);
    expect(st().closed[0].url).toBe("HTTPS://p25.test/");
    expect(st().closed[24].url).toBe("HTTPS://p1.test/");
  });

  test.each([
    ["a", "c", ["b", "c", "a", "d"]],
    ["d", "b", ["a", "d", "b", "c"]],
    ["b", "b", ["a", "b", "c", "d"]],
    ["b", "nope", ["a", "b", "c", "d"]],
  ])("reorderTabs drags %s onto %s", (drag, target, order) => {
    open("a", "b", "c", "d");
    st().reorderTabs(id(drag), target === "nope" ? "nope" : id(target));
    expect(urls()).toEqual(order.map((n) => `https://${n}.test/`));
  });

  test("a reordered tab takes the folder of its target, also null", () => {
    open("a", "b");
    const f = st().addFolder("Work");
    st().moveTabToFolder(id("b"), f);
    st().reorderTabs(id("a"), id("b"));
    expect(st().tabs.map((t) => t.folderId)).toEqual([f, f]);
    st().moveTabToFolder(id("b"), null);
    st().reorderTabs(id("a"), id("b"));
    expect(st().tabs.find((t) => t.id === id("a"))!.folderId).toBeNull();
  });

  test("closeOthers keeps the tab and pinned tabs, records the rest in list order", () => {
    open("p", "a", "b", "c");
    st().toggleTabPin(id("p"));
    st().closeOthers(id("b"));
    expect(urls()).toEqual(["https://p.test/", "https://b.test/"]);
    expect(st().activeId).toBe(id("b"));
    expect(st().closed.map((c) => c.url)).toEqual(["https://c.test/", "https://a.test/"]);
  });

  test("closeOthers with an id that names no tab changes nothing", () => {
    open("a", "b");
    const before = st().tabs;
    st().closeOthers("missing");
    expect(st().tabs).toBe(before);
    expect(st().activeId).toBe(id("a"));
  });

  test("reopenClosed appends the newest entry with its old folder id and title", () => {
    open("a", "b");
    const f = st().addFolder("Gone");
    st().moveTabToFolder(id("a"), f);
    st().updateTab(id("a"), { title: "Page A" });
    st().closeTab(id("a"));
    st().deleteFolder(f);
    st().reopenClosed();
    const last = st().tabs.at(-1)!;
    expect(last).toMatchObject({ url: "https://a.test/", title: "Page A", folderId: f, pinned: false });
    expect(st().activeId).toBe(last.id);
    expect(st().closed).toEqual([]);
    const before = st().tabs;
    st().reopenClosed();
    expect(st().tabs).toBe(before);
  });

  test("tabs a page opens follow their opener and each other, in its folder, active", () => {
    open("a", "b", "c");
    st().moveTabToFolder(id("b"), "f");
    const fresh = "0b7e2c4a-1d3f-4a5b-9c6d-7e8f9a0b1c2d";
    st().addTabFrom(id("b"), "https://b1.test/", fresh);
    st().addTabFrom(id("b"), "https://b2.test/");
    st().addTabFrom(id("a"), "https://a1.test/");
    expect(urls()).toEqual([
      "https://a.test/", "https://a1.test/", "https://b.test/", "https://b1.test/", "https://b2.test/", "https://c.test/",
    ]);
    expect(st().tabs[3]).toEqual({ id: fresh, title: "https://b1.test/", url: "https://b1.test/", folderId: "f", pinned: false });
    expect(st().tabs[4].folderId).toBe("f");
    expect(st().activeId).toBe(st().tabs[1].id);
    // An id in use or not a UUID is not taken; an opener that is gone leaves the tab at the end.
    st().addTabFrom("gone", "https://z.test/", fresh);
    st().addTabFrom(id("c"), "https://c1.test/", "not-a-uuid");
    expect(st().tabs.map((t) => t.id).filter((i) => i === fresh)).toHaveLength(1);
    expect(urls().slice(-3)).toEqual(["https://c.test/", "https://c1.test/", "https://z.test/"]);
    expect(st().tabs.at(-2)!.id).not.toBe("not-a-uuid");
    expect(st().tabs.at(-1)!.folderId).toBeNull();
  });

  test("openOrFocus creates a tab once and then only activates it", () => {
    st().openOrFocus("kiv://settings");
    st().setActive(st().tabs[0].id);
    st().openOrFocus("kiv://settings");
    expect(urls()).toEqual(["kiv://newtab", "kiv://settings"]);
    expect(st().activeId).toBe(st().tabs[1].id);
    expect(st().tabs[1].title).toBe("kiv://settings");
  });

  test("duplicateTab copies url, title and folder under a fresh id; deleteFolder keeps the tabs", () => {
    open("a");
    const f = st().addFolder("F");
    st().moveTabToFolder(id("a"), f);
    st().toggleTabPin(id("a"));
    st().duplicateTab(id("a"));
    const [orig, copy] = st().tabs;
    expect(copy).toMatchObject({ url: orig.url, title: orig.title, folderId: f, pinned: false });
    expect(copy.id).not.toBe(orig.id);
    expect(st().activeId).toBe(copy.id);
    st().deleteFolder(f);
    expect(st().folders).toEqual([]);
    expect(st().tabs.map((t) => t.folderId)).toEqual([null, null]);
  });

  test("records the state after every action and loads it back", () => {
    open("a", "b");
    st().addFolder("F");
    const again = create_tab_store();
    expect(again.getState().tabs).toEqual(st().tabs);
    expect(again.getState().folders).toEqual(st().folders);
    expect(again.getState().activeId).toBe(st().activeId);
    expect(Object.keys(record().state)).toEqual(["tabs", "folders", "activeId", "wallpaper", "closed"]);
  });

  test("a record of version 1 keeps its tabs and is written again as version 0 at the first action", () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const tab = { id: "t1", title: "T", url: "https://t.test/", folderId: null, pinned: false };
    localStorage.setItem("kiv-state", JSON.stringify({ state: { tabs: [tab], activeId: "t1" }, version: 1 }));
    store = create_tab_store();
    expect(urls()).toEqual(["https://t.test/"]);
    st().addTab("https://x.test/");
    expect(record().version).toBe(0);
    expect(record().state.tabs).toHaveLength(2);
  });

  test("a record without closed keeps its other fields; one without tabs keeps a fresh tab", () => {
    const tab = { id: "t1", title: "T", url: "https://t.test/", folderId: null, pinned: true };
    localStorage.setItem("kiv-state", JSON.stringify({ state: { tabs: [tab], activeId: "t1" }, version: 0 }));
    store = create_tab_store();
    expect(st().tabs).toEqual([tab]);
    expect(st().closed).toEqual([]);
    localStorage.setItem("kiv-state", JSON.stringify({ state: { tabs: [], activeId: "x" } }));
    store = create_tab_store();
    expect(urls()).toEqual(["kiv://newtab"]);
    expect(st().activeId).toBe(st().tabs[0].id);
  });
});

describe("wallpaper and a full local storage", () => {
  // jsdom, like the engine, refuses writes past about five million characters per origin.
  const huge = "data:image/png;base64," + "A".repeat(6_000_000);

  test("a wallpaper too large to keep is refused and the tabs still persist", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(st().setWallpaper("data:image/png;base64,AAAA")).toBe(true);
    expect(st().setWallpaper(huge)).toBe(false);
    expect(warn).toHaveBeenCalled();
    expect(st().wallpaper).toBe("data:image/png;base64,AAAA");
    st().addTab("https://after.test/");
    expect(record().state.tabs.map((t: Tab) => t.url)).toContain("https://after.test/");
    expect(record().state.wallpaper).toBe("data:image/png;base64,AAAA");
  });

  test("when the record outgrows the storage later, the wallpaper gives way, not the tabs", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const big = "data:image/png;base64," + "A".repeat(2_000_000);
    expect(st().setWallpaper(big)).toBe(true);
    // Fill the storage to just short of its quota, so the next, longer record no longer fits.
    const used = "kiv-state".length + localStorage.getItem("kiv-state")!.length + "kiv-other".length;
    localStorage.setItem("kiv-other", "B".repeat(5_000_000 - used - 20));
    st().addTab("https://kept.test/");
    expect(record().state.tabs.map((t: Tab) => t.url)).toContain("https://kept.test/");
    expect(record().state.wallpaper).toBeNull();
    expect(st().wallpaper).toBe(big);
  });
});
