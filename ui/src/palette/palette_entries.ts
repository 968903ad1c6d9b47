import { Bookmark as BookmarkIcon, Clock, Globe, Moon, Plus, RotateCcw, Settings } from "lucide-react";
import { Sparkles, Sun, Wind, X, type LucideIcon } from "lucide-react";
import type { Bookmark } from "../search/bookmark_store";
import { search_history, type HistoryEntry } from "../search/history_store";
import type { ClosedTab, Tab } from "../tabs/tab_store";
import { NEW_TAB_URL } from "../tabs/tab_store";
import type { TextKey } from "../texts/interface_texts";

export interface PaletteEntry {
  id: string;
  label: string;
  hint?: string;
  icon: LucideIcon;
  section: string;
  run(): void;
}

export interface PaletteActions {
  addTab(url?: string): void;
  openSettings(): void;
  toggleAi(): void;
  closeTab(id: string): void;
  reopenClosed(): void;
  setActive(id: string): void;
  setTheme(theme: string): void;
}

export interface PaletteInputs {
  query: string;
  tabs: readonly Tab[];
  activeId: string;
  closed: readonly ClosedTab[];
  bookmarks: readonly Bookmark[];
  history: readonly HistoryEntry[];
}

export const PALETTE_BOOKMARKS = 8;
export const PALETTE_HISTORY_SEARCH = 8;
export const PALETTE_HISTORY_RECENT = 5;

export function short_url(url: string): string {
  return url.replace(/^https?:\/\//, "").slice(0, 40);
}

// Actions, open tabs, bookmarks and history, filtered by the query and grouped by heading in the
// order each heading first occurs; the selection index runs over this order.
export function palette_entries(
  inputs: PaletteInputs,
  t: (key: TextKey) => string,
  act: PaletteActions,
): PaletteEntry[] {
  const { query, tabs, activeId, closed, bookmarks, history } = inputs;
  const out: PaletteEntry[] = [];

  const actions = t("cmd_actions");
  const action = (id: string, key: TextKey, hint: string | undefined, icon: LucideIcon, run: () => void) =>
    out.push({ id, label: t(key), hint, icon, section: actions, run });
  action("a:newtab", "cmd_new_tab", "Ctrl T", Plus, () => act.addTab());
  action("a:settings", "cmd_settings", "Ctrl ,", Settings, act.openSettings);
  action("a:ai", "cmd_toggle_ai", "Ctrl J", Sparkles, act.toggleAi);
  action("a:close", "cmd_close_tab", "Ctrl W", X, () => {
    if (tabs.some((tab) => tab.id === activeId)) act.closeTab(activeId);
  });
  if (closed.length > 0) action("a:reopen", "cmd_reopen_tab", "Ctrl Shift T", RotateCcw, act.reopenClosed);
  action("th:dark", "cmd_theme_dark", undefined, Moon, () => act.setTheme("dark"));
  action("th:light", "cmd_theme_light", undefined, Sun, () => act.setTheme("light"));
  action("th:glass", "cmd_theme_glass", undefined, Wind, () => act.setTheme("glass"));

  const open_tabs = t("cmd_tabs");
  for (const tab of tabs) {
    if (tab.url === NEW_TAB_URL && tab.title === "New Tab") continue;
    out.push({
      id: `t:${tab.id}`,
      label: tab.title || tab.url,
      hint: short_url(tab.url),
      icon: Globe,
      section: open_tabs,
      run: () => act.setActive(tab.id),
    });
  }

  const marks = t("cmd_bookmarks");
  for (const b of bookmarks.slice(0, PALETTE_BOOKMARKS)) {
    const run = () => act.addTab(b.url);
    out.push({ id: `b:${b.id}`, label: b.title, hint: short_url(b.url), icon: BookmarkIcon, section: marks, run });
  }

  const past = t("cmd_history");
  const found = query
    ? search_history(history, query, PALETTE_HISTORY_SEARCH)
    : history.slice(0, PALETTE_HISTORY_RECENT);
  for (const h of found) {
    const run = () => act.addTab(h.url);
    out.push({ id: `h:${h.url}`, label: h.title || h.url, hint: short_url(h.url), icon: Clock, section: past, run });
  }

  const q = query.toLowerCase();
  const kept = q
    ? out.filter((e) => e.label.toLowerCase().includes(q) || (e.hint ?? "").toLowerCase().includes(q))
    : out;
  return group_by_section(kept);
}

export function group_by_section(entries: readonly PaletteEntry[]): PaletteEntry[] {
  const groups = new Map<string, PaletteEntry[]>();
  for (const e of entries) {
    const g = groups.get(e.section);
    if (g) g.push(e);
    else groups.set(e.section, [e]);
  }
  return [...groups.values()].flat();
}
