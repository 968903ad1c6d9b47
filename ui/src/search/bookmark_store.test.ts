import { afterEach, expect, test, vi } from "vitest";
import { RECORD_BUDGETS } from "../shared/storage_budget";
import { storage_status } from "../shared/storage_status";
import { create_bookmark_store } from "./bookmark_store";
import { create_search_store } from "./search_store";

afterEach(() => localStorage.clear());

test("toggle adds newest first, and removes every bookmark of an exact url", () => {
  const b = create_bookmark_store();
  b.getState().toggle("https://a.test/", "A");
  b.getState().toggle("https://b.test/", "B");
  expect(b.getState().bookmarks.map((x) => x.url)).toEqual(["https://b.test/", "https://a.test/"]);
  expect(b.getState().bookmarks[0].id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  expect(b.getState().has("https://a.test")).toBe(false);
  expect(b.getState().has("HTTPS://a.test/")).toBe(false);

  // A record written elsewhere (an older build, an import) may hold one url twice.
  const twice = b.getState().bookmarks.concat({ id: "dup", url: "https://b.test/", title: "B2", addedAt: 1 });
  b.setState({ bookmarks: twice });
  b.getState().toggle("https://b.test/", "B");
  expect(b.getState().bookmarks.map((x) => x.url)).toEqual(["https://a.test/"]);
  expect(b.getState().has("https://b.test/")).toBe(false);

  b.getState().remove(b.getState().bookmarks[0].id);
  expect(b.getState().bookmarks).toEqual([]);
});

test("bookmarks and the engine come back from local storage", () => {
  const b = create_bookmark_store();
  b.getState().toggle("kiv://settings", "Settings");
  expect(JSON.parse(localStorage.getItem("kiv-bookmarks")!).version).toBe(0);
  expect(create_bookmark_store().getState().bookmarks).toEqual(b.getState().bookmarks);

  const s = create_search_store();
  s.getState().setEngine("nonsense");
  const again = create_search_store();
  expect(again.getState().engineId).toBe("nonsense");
  expect(again.getState().engine().id).toBe("duckduckgo");
  again.getState().setEngine("google");
  expect(create_search_store().getState().engine().name).toBe("Google");
});

test("a bookmark too large for its record's share is not made, and the user is told", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const b = create_bookmark_store();
  b.getState().toggle("https://a.test/", "t".repeat(5000));
  // A page's title labels its bookmark only: it is kept cut.
  expect(b.getState().bookmarks[0].title).toHaveLength(1024);
  // An address the size of the whole share can't be kept: the star stays empty.
  const huge = `https://b.test/${"x".repeat(RECORD_BUDGETS["kiv-bookmarks"])}`;
  b.getState().toggle(huge, "B");
  expect(b.getState().has(huge)).toBe(false);
  expect(JSON.parse(localStorage.getItem("kiv-bookmarks")!).state.bookmarks).toHaveLength(1);
  expect(storage_status.getState().problem).toBe("refused");
  storage_status.setState({ problem: null });
  vi.restoreAllMocks();
});
