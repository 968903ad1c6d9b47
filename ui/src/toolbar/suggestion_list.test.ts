import { describe, expect, test } from "vitest";
import { search_history, type HistoryEntry } from "../search/history_store";
import { engine_by_id } from "../search/search_engines";
import type { Tab } from "../tabs/tab_store";
import { build_suggestion_list, type ListInputs } from "./suggestion_list";

const NOW = 1_700_000_000_000;
const tab = (id: string, url: string, title = url): Tab => ({ id, url, title, folderId: null, pinned: false });
const visit = (url: string, title = "", visits = 1): HistoryEntry => ({ url, title, visitedAt: NOW, visits });

function list(typed: string, more: Partial<ListInputs> & { entries?: HistoryEntry[] } = {}) {
  const entries = more.entries ?? [];
  return build_suggestion_list({
    typed,
    suggestions: [],
    tabs: [],
    activeId: "active",
    engine: engine_by_id("duckduckgo"),
    history: (q, limit) => search_history(entries, q, limit, NOW),
    ...more,
  });
}
const ids = (l: ReturnType<typeof list>) => l.map((e) => e.id);

describe("suggestion list", () => {
  test("empty or blank text lists nothing", () => {
    expect(list("")).toEqual([]);
    expect(list("   ", { suggestions: ["x"] })).toEqual([]);
  });

  test("an address comes first as a url entry, a search as a search entry", () => {
    expect(list(" kiv.test/a ")[0]).toEqual({ kind: "url", id: "u", label: "https://kiv.test/a", url: "https://kiv.test/a" });
    expect(list(" two words ")[0]).toEqual({
      kind: "search",
      id: "s",
      label: "two words",
      sub: "DuckDuckGo",
      url: "https://duckduckgo.com/?q=two%20words",
    });
  });

  test("order: first entry, suggestions, tabs, then history not already listed", () => {
    const tabs = [
      tab("active", "https://kiwi.test/now"),
      tab("t1", "https://a.test/", "Kiwi recipes"),
      tab("nt", "kiv://newtab", "kiwi"),
      tab("t2", "https://kiwi.test/open"),
      tab("t3", "https://other.test/", "Other"),
    ];
    const entries = [visit("https://kiwi.test/open", "open kiwi"), visit("https://duckduckgo.com/?q=KIWI%20PIE", "kiwi pie"), visit("https://kiwi.test/old", "Kiwi old")];
    const l = list("Kiwi", { suggestions: ["kiwi", "KIWI PIE", "kiwi bird"], tabs, entries });
    expect(ids(l)).toEqual([
      "s",
      "sg:KIWI PIE",
      "sg:kiwi bird",
      "t:t1",
      "t:t2",
      // An open tab's address still shows from history: tab entries carry no url.
      "h:https://kiwi.test/open",
      "h:https://kiwi.test/old",
    ]);
    // The suggestion's results page equals the history entry's url, so that one is not listed twice.
    expect(l[1]).toMatchObject({ url: "https://duckduckgo.com/?q=KIWI%20PIE", sub: "DuckDuckGo" });
    expect(l[3]).toMatchObject({ kind: "tab", label: "Kiwi recipes", sub: "a.test/", tabId: "t1" });
    expect(l[6]).toMatchObject({ kind: "history", label: "Kiwi old", sub: "kiwi.test/old" });
  });

  test("a history entry equal to the typed address is not listed twice; an untitled one shows its url", () => {
    const entries = [visit("https://kiv.test/a"), visit("http://kiv.test/a/b")];
    const l = list("kiv.test/a", { entries });
    expect(ids(l)).toEqual(["u", "h:http://kiv.test/a/b"]);
    expect(l[1].label).toBe("http://kiv.test/a/b");
  });

  test("never more than ten entries; tabs stop at ten and leave no room for history", () => {
    const suggestions = ["q1", "q2", "q3", "q4", "q5", "q6", "q7"];
    const tabs = Array.from({ length: 5 }, (_, i) => tab(`t${i}`, `https://q${i}.test/`));
    const entries = [visit("https://q.test/history", "q history")];
    const l = list("q", { suggestions, tabs, entries });
    expect(l).toHaveLength(10);
    expect(ids(l)).toEqual(["s", ...suggestions.map((s) => `sg:${s}`), "t:t0", "t:t1"]);
  });

  test("at most six history entries", () => {
    const entries = Array.from({ length: 9 }, (_, i) => visit(`https://h${i}.test/`, "hit"));
    expect(list("hit", { entries })).toHaveLength(7);
  });
});
