import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  create_history_store,
  DAY_MS,
  HISTORY_TITLE_LIMIT,
  HISTORY_URL_LIMIT,
  record_visit,
  search_history,
  type HistoryEntry,
} from "./history_store";
import { RECORD_BUDGETS, storage_cost } from "../shared/storage_budget";

const NOW = 1_700_000_000_000;

describe("recordVisit", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    vi.useRealTimers();
    localStorage.clear();
  });

  test("a revisit within 3000 ms is the same visit; later it counts, and the entry keeps its place", () => {
    const h = create_history_store();
    h.getState().recordVisit("https://a.test/", "A");
    h.getState().recordVisit("https://b.test/", "B");
    vi.advanceTimersByTime(2000);
    h.getState().recordVisit("https://a.test/", "A again");
    expect(h.getState().entries[1]).toEqual({ url: "https://a.test/", title: "A again", visitedAt: NOW + 2000, visits: 1 });
    vi.advanceTimersByTime(3000);
    h.getState().recordVisit("https://a.test/", "A");
    vi.advanceTimersByTime(3001);
    h.getState().recordVisit("https://a.test/");
    expect(h.getState().entries.map((e) => [e.url, e.title, e.visits])).toEqual([
      ["https://b.test/", "B", 1],
      ["https://a.test/", "A", 2],
    ]);
    // Exactly 3000 ms is not "more than": the third record above came 3000 ms after the second.
    expect(h.getState().entries[1].visitedAt).toBe(NOW + 8001);
    expect(JSON.parse(localStorage.getItem("kiv-history")!)).toEqual({ state: { entries: h.getState().entries }, version: 0 });
  });

  test.each(["kiv://settings", "kiv://newtab", "ftp://a.test/", "javascript:alert(1)", "about:blank", ""])(
    "%j is never recorded",
    (url) => {
      expect(record_visit([], url, "t", NOW)).toEqual([]);
    },
  );

  test("an untitled page keeps no title (its address stands for it); letter case of the scheme doesn't matter", () => {
    // A tab without a title of its page's is titled with its address: the address isn't kept twice.
    for (const title of ["", undefined, "HTTP://A.test/"])
      expect(record_visit([], "HTTP://A.test/", title, NOW)).toEqual([{ url: "HTTP://A.test/", title: "", visitedAt: NOW, visits: 1 }]);
  });

  test("an address over 4 KB is not recorded; a long title is kept cut", () => {
    const long = `https://a.test/${"x".repeat(HISTORY_URL_LIMIT)}`;
    expect(record_visit([], long, "A", NOW)).toEqual([]);
    const [entry] = record_visit([], "https://a.test/", "t".repeat(50_000), NOW);
    expect(entry.title).toBe("t".repeat(HISTORY_TITLE_LIMIT));
  });

  test("the record stays within its share of local storage, the oldest first visits giving way", () => {
    // Addresses of up to 4 KB, and a title outside Latin-1, which makes every character cost two bytes.
    let entries: HistoryEntry[] = [];
    for (let i = 0; i < 400; i++) entries = record_visit(entries, `https://p${i}.test/${"x".repeat(4000)}`, "Ж", NOW + i);
    const text = JSON.stringify({ state: { entries }, version: 0 });
    expect(storage_cost("kiv-history", text)).toBeLessThanOrEqual(RECORD_BUDGETS["kiv-history"]);
    expect(entries.length).toBeGreaterThan(100);
    expect(entries[0].url).toContain("https://p399.test/");
    // So the store's writes are never refused, and a record from before the bound is cut as it loads.
    localStorage.setItem("kiv-history", JSON.stringify({ state: { entries: [...entries, ...entries] }, version: 0 }));
    const h = create_history_store();
    expect(h.getState().entries).toHaveLength(entries.length);
    h.getState().recordVisit("https://new.test/", "N");
    expect(JSON.parse(localStorage.getItem("kiv-history")!).state.entries[0].url).toBe("https://new.test/");
  });

  test("the 2001st new address drops the earliest first visit, however recently it was revisited", () => {
    let entries: HistoryEntry[] = [];
    for (let i = 0; i < 2000; i++) entries = record_visit(entries, `https://p${i}.test/`, "", NOW + i);
    entries = record_visit(entries, "https://p0.test/", "", NOW + 10_000);
    entries = record_visit(entries, "https://new.test/", "", NOW + 20_000);
    expect(entries).toHaveLength(2000);
    expect(entries[0].url).toBe("https://new.test/");
    expect(entries.some((e) => e.url === "https://p0.test/")).toBe(false);
    expect(entries.at(-1)!.url).toBe("https://p1.test/");
  });
});

describe("history search", () => {
  const e = (url: string, title: string, ageDays = 0, visits = 1): HistoryEntry => ({
    url,
    title,
    visitedAt: NOW - ageDays * DAY_MS,
    visits,
  });

  test("scores: url 50, title 80, host prefix 200, recency up to 30, visits up to 20", () => {
    const entries = [
      e("https://x.test/kiwi", "nothing", 40, 1), // 50 + 0 + 1 = 51
      e("https://x.test/", "Kiwi Title", 40, 1), // 80 + 0 + 1 = 81
      e("https://kiwi.test/", "kiwi", 40, 1), // 50 + 80 + 200 + 0 + 1 = 331
      e("http://KIWI.test/", "other", 29.5, 50), // 50 + 200 + 0.5 + 20 = 270.5
      e("https://x.test/a", "nothing", 0, 1), // no match
      e("https://y.test/kiwi", "other", 0, 100), // 50 + 30 + 20 = 100
      // Untitled: its address is its title, so it matches twice: 50 + 80 + 0 + 1 = 131
      e("https://z.test/kiwi", "", 40, 1),
    ];
    expect(search_history(entries, "  KIWI ", 10, NOW).map((x) => x.url)).toEqual([
      "https://kiwi.test/",
      "http://KIWI.test/",
      "https://z.test/kiwi",
      "https://y.test/kiwi",
      "https://x.test/",
      "https://x.test/kiwi",
    ]);
  });

  test("equal scores keep list order; the limit defaults to six; blank finds nothing", () => {
    const entries = Array.from({ length: 8 }, (_, i) => e(`https://s${i}.test/`, "same", 50));
    expect(search_history(entries, "same", undefined, NOW).map((x) => x.url)).toEqual(entries.slice(0, 6).map((x) => x.url));
    expect(search_history(entries, "   ", 6, NOW)).toEqual([]);
    expect(search_history(entries, "same", 0, NOW)).toEqual([]);
  });

  test("the store's search and remove and clear", () => {
    const h = create_history_store();
    h.setState({ entries: [e("https://a.test/", "A"), e("https://b.test/", "B")] });
    expect(h.getState().search("a.test").map((x) => x.url)).toEqual(["https://a.test/"]);
    h.getState().remove("https://a.test/");
    expect(h.getState().entries.map((x) => x.url)).toEqual(["https://b.test/"]);
    h.getState().clear();
    expect(h.getState().entries).toEqual([]);
    localStorage.clear();
  });
});
