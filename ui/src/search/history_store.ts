import { lay_over, persisted_store } from "../shared/persisted_store";
import { array_of, is_number, is_string, object_with } from "../shared/shape";
import { is_web_url } from "../shared/ids";
import { RECORD_BUDGETS } from "../shared/storage_budget";

export const HISTORY_LIMIT = 2000;
// A page can make its address as long as it likes (pushState takes tens of kilobytes, a hundred
// times in ten seconds); such an address is no place to come back to from the history, and would
// fill its record, so it is not recorded at all.
export const HISTORY_URL_LIMIT = 4096;
// A title only labels its entry: a longer one is kept cut.
export const HISTORY_TITLE_LIMIT = 1024;
// The record's share of local storage, less room for its wrapping.
const HISTORY_BYTES = RECORD_BUDGETS["kiv-history"] - 1024;
// Two records of one page within this time (an address change followed by its title) are one visit.
export const REVISIT_MS = 3000;
export const DAY_MS = 86_400_000;
export const HISTORY_SEARCH_LIMIT = 6;

export interface HistoryEntry {
  url: string;
  title: string;
  visitedAt: number;
  visits: number;
}

export interface HistoryState {
  entries: HistoryEntry[];
  recordVisit(url: string, title?: string): void;
  search(query: string, limit?: number): HistoryEntry[];
  remove(url: string): void;
  clear(): void;
}

// The title an entry keeps: none for a page without one of its own (an untitled page's tab is
// titled with its address, which the entry holds already), else the title, cut.
function kept_title(url: string, title: string | undefined): string {
  if (!title || title === url) return "";
  return title.length > HISTORY_TITLE_LIMIT ? title.slice(0, HISTORY_TITLE_LIMIT) : title;
}

// What an entry costs in its record's JSON text, near enough (quotes and field names included).
const entry_size = (e: HistoryEntry) => e.url.length + e.title.length + 80;

// The first entries that fit in the record's share of local storage, and 2000 at most.
export function bounded(entries: HistoryEntry[], bytes = HISTORY_BYTES): HistoryEntry[] {
  let total = 0;
  let n = 0;
  for (; n < entries.length && n < HISTORY_LIMIT; n++) {
    // A title with characters outside Latin-1 makes the whole record cost two bytes a character.
    total += entry_size(entries[n]) * 2;
    if (total > bytes) break;
  }
  return n === entries.length ? entries : entries.slice(0, n);
}

// A revisited page keeps its place, so the list stays ordered by first visit, newest first.
export function record_visit(entries: HistoryEntry[], url: string, title: string | undefined, now: number) {
  if (!is_web_url(url) || url.length > HISTORY_URL_LIMIT) return entries;
  const index = entries.findIndex((e) => e.url === url);
  if (index >= 0) {
    const old = entries[index];
    const next = entries.slice();
    next[index] = {
      url,
      title: title ? kept_title(url, title) : old.title,
      visitedAt: now,
      visits: now - old.visitedAt > REVISIT_MS ? old.visits + 1 : old.visits,
    };
    return bounded(next);
  }
  const fresh: HistoryEntry = { url, title: kept_title(url, title), visitedAt: now, visits: 1 };
  return bounded([fresh, ...entries]);
}

function score(entry: HistoryEntry, q: string, now: number): number | null {
  const u = entry.url.toLowerCase();
  // An entry without a title of its own is titled with its address.
  const t = (entry.title || entry.url).toLowerCase();
  const in_url = u.includes(q);
  const in_title = t.includes(q);
  if (!in_url && !in_title) return null;
  let s = (in_url ? 50 : 0) + (in_title ? 80 : 0);
  if (u.startsWith(`https://${q}`) || u.startsWith(`http://${q}`)) s += 200;
  s += Math.max(0, 30 - (now - entry.visitedAt) / DAY_MS);
  return s + Math.min(20, entry.visits);
}

// Best first; equal scores keep their order in the list (the sort is stable).
export function search_history(
  entries: readonly HistoryEntry[],
  query: string,
  limit = HISTORY_SEARCH_LIMIT,
  now = Date.now(),
): HistoryEntry[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [];
  const scored: { entry: HistoryEntry; s: number }[] = [];
  for (const entry of entries) {
    const s = score(entry, q, now);
    if (s !== null) scored.push({ entry, s });
  }
  scored.sort((a, b) => b.s - a.s);
  return scored.slice(0, Math.max(0, limit)).map((x) => x.entry);
}

export function create_history_store() {
  return persisted_store<HistoryState>(
    (set, get) => ({
      entries: [],
      recordVisit: (url, title) => set({ entries: record_visit(get().entries, url, title, Date.now()) }),
      search: (query, limit = HISTORY_SEARCH_LIMIT) => search_history(get().entries, query, limit),
      remove: (url) => set({ entries: get().entries.filter((e) => e.url !== url) }),
      clear: () => set({ entries: [] }),
    }),
    {
      key: "kiv-history",
      // A record written before entries had a bound in bytes keeps the newest that fit.
      merge: (_defaults, stored) => {
        const laid = lay_over<HistoryState>(stored, ["entries"]);
        return laid.entries ? { entries: bounded(laid.entries) } : {};
      },
      // Should the engine refuse even a record within its share, the older half gives way.
      shrink: (record) => {
        const entries = record.entries as HistoryEntry[];
        return entries.length ? { ...record, entries: entries.slice(0, entries.length >> 1) } : null;
      },
      shape: {
        entries: array_of(object_with({ url: is_string, title: is_string, visitedAt: is_number, visits: is_number })),
      },
    },
  );
}

export const history_store = create_history_store();
