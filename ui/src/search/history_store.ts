import { persisted_store } from "../shared/persisted_store";
import { array_of, is_number, is_string, object_with } from "../shared/shape";
import { is_web_url } from "../shared/ids";

export const HISTORY_LIMIT = 2000;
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

// A revisited page keeps its place, so the list stays ordered by first visit, newest first.
export function record_visit(entries: HistoryEntry[], url: string, title: string | undefined, now: number) {
  if (!is_web_url(url)) return entries;
  const index = entries.findIndex((e) => e.url === url);
  if (index >= 0) {
    const old = entries[index];
    const next = entries.slice();
    next[index] = {
      url,
      title: title ? title : old.title,
      visitedAt: now,
      visits: now - old.visitedAt > REVISIT_MS ? old.visits + 1 : old.visits,
    };
    return next;
  }
  const fresh: HistoryEntry = { url, title: title ? title : url, visitedAt: now, visits: 1 };
  return [fresh, ...entries].slice(0, HISTORY_LIMIT);
}

function score(entry: HistoryEntry, q: string, now: number): number | null {
  const u = entry.url.toLowerCase();
  const t = entry.title.toLowerCase();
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
      shape: {
        entries: array_of(object_with({ url: is_string, title: is_string, visitedAt: is_number, visits: is_number })),
      },
    },
  );
}

export const history_store = create_history_store();
