import type { SearchEngine } from "../search/search_engines";
import type { HistoryEntry } from "../search/history_store";
import type { Tab } from "../tabs/tab_store";
import { NEW_TAB_URL } from "../tabs/tab_store";
import { as_address } from "./address_rule";

export const LIST_LIMIT = 10;
export const LIST_HISTORY_LIMIT = 6;

export type SuggestionEntry =
  | { kind: "url" | "search" | "suggest" | "history"; id: string; label: string; sub?: string; url: string }
  | { kind: "tab"; id: string; label: string; sub: string; tabId: string };

export interface ListInputs {
  typed: string;
  suggestions: readonly string[];
  tabs: readonly Tab[];
  activeId: string;
  engine: SearchEngine;
  // The history search for the trimmed text (limit 6, best first).
  history: (query: string, limit: number) => HistoryEntry[];
}

export function strip_scheme(url: string): string {
  return url.replace(/^https?:\/\//i, "");
}

// In this order: the typed address or search, the service's suggestions, matching open tabs, then
// history that is not already listed; ten entries at most.
export function build_suggestion_list(input: ListInputs): SuggestionEntry[] {
  const q = input.typed.trim();
  if (q === "") return [];
  const { engine } = input;
  const list: SuggestionEntry[] = [];

  const address = as_address(q);
  if (address !== null) list.push({ kind: "url", id: "u", label: address, url: address });
  else list.push({ kind: "search", id: "s", label: q, sub: engine.name, url: engine.searchUrl(q) });

  const lower = q.toLowerCase();
  for (const s of input.suggestions) {
    if (s.toLowerCase() === lower) continue;
    list.push({ kind: "suggest", id: `sg:${s}`, label: s, sub: engine.name, url: engine.searchUrl(s) });
  }

  for (const tab of input.tabs) {
    if (list.length >= LIST_LIMIT) break;
    if (tab.id === input.activeId || tab.url === NEW_TAB_URL) continue;
    if (!tab.title.toLowerCase().includes(lower) && !tab.url.toLowerCase().includes(lower)) continue;
    list.push({ kind: "tab", id: `t:${tab.id}`, label: tab.title, sub: strip_scheme(tab.url), tabId: tab.id });
  }

  for (const entry of input.history(q, LIST_HISTORY_LIMIT)) {
    if (list.some((e) => "url" in e && e.url === entry.url)) continue;
    list.push({
      kind: "history",
      id: `h:${entry.url}`,
      label: entry.title || entry.url,
      sub: strip_scheme(entry.url),
      url: entry.url,
    });
  }

  return list.slice(0, LIST_LIMIT);
}
