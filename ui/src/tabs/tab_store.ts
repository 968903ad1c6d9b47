import { lay_over, persisted_store, type Shape } from "../shared/persisted_store";
import { is_web_url, random_uuid } from "../shared/ids";
import { array_of, is_boolean, is_number, is_string, nullable, object_with } from "../shared/shape";

export const NEW_TAB_URL = "kiv://newtab";
export const SETTINGS_URL = "kiv://settings";
export const CLOSED_LIMIT = 25;

export interface Tab {
  id: string;
  title: string;
  url: string;
  folderId: string | null;
  pinned: boolean;
}

export interface Folder {
  id: string;
  name: string;
  expanded: boolean;
  pinned: boolean;
}

export interface ClosedTab {
  url: string;
  title: string;
  folderId: string | null;
  closedAt: number;
}

export interface TabData {
  tabs: Tab[];
  folders: Folder[];
  activeId: string;
  wallpaper: string | null;
  closed: ClosedTab[];
}

export interface TabActions {
  addTab(url?: string, folderId?: string | null): void;
  // A tab a page opened (a link for a new window): active, in its opener's folder, right after the
  // opener and the tabs opened from it before. `id` is taken when it is a fresh UUID, so that the
  // window the page already holds becomes this tab's web view.
  addTabFrom(openerId: string, url: string, id?: string): void;
  openOrFocus(url: string): void;
  reorderTabs(dragId: string, targetId: string): void;
  closeTab(id: string): void;
  reopenClosed(): void;
  closeOthers(id: string): void;
  duplicateTab(id: string): void;
  setActive(id: string): void;
  updateTab(id: string, patch: Partial<Omit<Tab, "id">>): void;
  moveTabToFolder(id: string, folderId: string | null): void;
  toggleTabPin(id: string): void;
  addFolder(name: string): string;
  renameFolder(id: string, name: string): void;
  deleteFolder(id: string): void;
  toggleFolder(id: string): void;
  toggleFolderPin(id: string): void;
  // False when local storage can't keep a wallpaper that large; the previous one then stays.
  setWallpaper(dataUrl: string | null): boolean;
}

export type TabState = TabData & TabActions;

const is_folder_ref = nullable(is_string);
const is_tabs = array_of(
  object_with({ id: is_string, title: is_string, url: is_string, folderId: is_folder_ref, pinned: is_boolean }),
);
const TAB_SHAPE: Shape<TabData> = {
  // The interface always holds at least one tab; a record without any keeps the fresh one.
  tabs: (v) => is_tabs(v) && (v as unknown[]).length > 0,
  folders: array_of(object_with({ id: is_string, name: is_string, expanded: is_boolean, pinned: is_boolean })),
  activeId: is_string,
  wallpaper: nullable(is_string),
  closed: array_of(object_with({ url: is_string, title: is_string, folderId: is_folder_ref, closedAt: is_number })),
};
const FIELDS = Object.keys(TAB_SHAPE) as (keyof TabData)[];

export function new_tab(url: string = NEW_TAB_URL, folderId: string | null = null, title?: string): Tab {
  return {
    id: random_uuid(),
    title: title ?? (url === NEW_TAB_URL ? "New Tab" : url),
    url,
    folderId,
    pinned: false,
  };
}

function record_closed(closed: ClosedTab[], tabs: Tab[], now: number): ClosedTab[] {
  let out = closed;
  for (const t of tabs) {
    if (!is_web_url(t.url)) continue;
    out = [{ url: t.url, title: t.title, folderId: t.folderId, closedAt: now }, ...out];
  }
  return out.length > CLOSED_LIMIT ? out.slice(0, CLOSED_LIMIT) : out;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

export function create_tab_store() {
  const first = new_tab();
  // Which tab opened which, for this run only: where the next tab an opener opens goes.
  const opened_by = new Map<string, string>();
  const store = persisted_store<TabState>(
    (set, get) => {
      const map_tab = (id: string, f: (t: Tab) => Tab) =>
        set({ tabs: get().tabs.map((t) => (t.id === id ? f(t) : t)) });
      const map_folder = (id: string, f: (x: Folder) => Folder) =>
        set({ folders: get().folders.map((x) => (x.id === id ? f(x) : x)) });
      const append = (tab: Tab) => set({ tabs: [...get().tabs, tab], activeId: tab.id });

      return {
        tabs: [first],
        folders: [],
        activeId: first.id,
        wallpaper: null,
        closed: [],

        addTab: (url = NEW_TAB_URL, folderId = null) => append(new_tab(url, folderId)),

        addTabFrom(openerId, url, id) {
          const tabs = get().tabs;
          const at = tabs.findIndex((t) => t.id === openerId);
          const tab = new_tab(url, at < 0 ? null : tabs[at].folderId);
          if (id !== undefined && UUID.test(id) && !tabs.some((t) => t.id === id)) tab.id = id;
          opened_by.set(tab.id, openerId);
          if (at < 0) return append(tab);
          let end = at + 1;
          while (end < tabs.length && opened_by.get(tabs[end].id) === openerId) end++;
          set({ tabs: [...tabs.slice(0, end), tab, ...tabs.slice(end)], activeId: tab.id });
        },

        openOrFocus(url) {
          const found = get().tabs.find((t) => t.url === url);
          if (found) set({ activeId: found.id });
          else append(new_tab(url));
        },

        reorderTabs(dragId, targetId) {
          const tabs = get().tabs;
          const from = tabs.findIndex((t) => t.id === dragId);
          const to = tabs.findIndex((t) => t.id === targetId);
          if (dragId === targetId || from < 0 || to < 0) return;
          const next = tabs.slice();
          const [moved] = next.splice(from, 1);
          next.splice(to, 0, { ...moved, folderId: tabs[to].folderId });
          set({ tabs: next });
        },

        closeTab(id) {
          const { tabs, activeId, closed } = get();
          const index = tabs.findIndex((t) => t.id === id);
          if (index < 0 || tabs[index].pinned) return;
          const rest = tabs.filter((t) => t.id !== id);
          const recorded = record_closed(closed, [tabs[index]], Date.now());
          if (rest.length === 0) {
            const fresh = new_tab();
            set({ tabs: [fresh], activeId: fresh.id, closed: recorded });
            return;
          }
          const nextActive = activeId === id ? (rest[index] ?? rest[index - 1] ?? rest[0]).id : activeId;
          set({ tabs: rest, activeId: nextActive, closed: recorded });
        },

        reopenClosed() {
          const [last, ...older] = get().closed;
          if (!last) return;
          const tab = new_tab(last.url, last.folderId, last.title);
          set({ tabs: [...get().tabs, tab], activeId: tab.id, closed: older });
        },

        closeOthers(id) {
          const { tabs, closed } = get();
          // An id that names no tab would otherwise close every unpinned tab and could leave none.
          if (!tabs.some((t) => t.id === id)) return;
          const others = tabs.filter((t) => t.id !== id && !t.pinned);
          set({
            tabs: tabs.filter((t) => t.id === id || t.pinned),
            activeId: id,
            closed: record_closed(closed, others, Date.now()),
          });
        },

        duplicateTab(id) {
          const tab = get().tabs.find((t) => t.id === id);
          if (tab) append(new_tab(tab.url, tab.folderId, tab.title));
        },

        setActive: (id) => set({ activeId: id }),
        updateTab: (id, patch) => map_tab(id, (t) => ({ ...t, ...patch, id: t.id })),
        moveTabToFolder: (id, folderId) => map_tab(id, (t) => ({ ...t, folderId })),
        toggleTabPin: (id) => map_tab(id, (t) => ({ ...t, pinned: !t.pinned })),

        addFolder(name) {
          const folder: Folder = { id: random_uuid(), name, expanded: true, pinned: false };
          set({ folders: [...get().folders, folder] });
          return folder.id;
        },
        renameFolder: (id, name) => map_folder(id, (x) => ({ ...x, name })),
        deleteFolder(id) {
          const { folders, tabs } = get();
          if (!folders.some((x) => x.id === id)) return;
          set({
            folders: folders.filter((x) => x.id !== id),
            tabs: tabs.map((t) => (t.folderId === id ? { ...t, folderId: null } : t)),
          });
        },
        toggleFolder: (id) => map_folder(id, (x) => ({ ...x, expanded: !x.expanded })),
        toggleFolderPin: (id) => map_folder(id, (x) => ({ ...x, pinned: !x.pinned })),

        setWallpaper(dataUrl) {
          const previous = get().wallpaper;
          set({ wallpaper: dataUrl });
          if (dataUrl === null || store.persist() === "written") return true;
          set({ wallpaper: previous });
          console.warn(`[Kiv] wallpaper not set: ${dataUrl.length} characters do not fit in local storage`);
          return false;
        },
      };
    },
    {
      key: "kiv-state",
      shape: TAB_SHAPE,
      merge(defaults, stored) {
        const laid = lay_over<TabState>(stored, FIELDS);
        // The active tab is one of the tabs, also when the stored ones gave way to the fresh one.
        const tabs = laid.tabs ?? defaults.tabs;
        if (!tabs.some((t) => t.id === (laid.activeId ?? defaults.activeId))) laid.activeId = tabs[0].id;
        return laid;
      },
      // The tabs must survive a full local storage: a wallpaper that no longer fits gives way
      // first, then the oldest of the recently closed tabs.
      shrink: (record) => {
        if (record.wallpaper != null) return { ...record, wallpaper: null };
        const closed = record.closed as ClosedTab[];
        return closed.length ? { ...record, closed: closed.slice(0, closed.length >> 1) } : null;
      },
    },
  );
  return store;
}

export const tab_store = create_tab_store();
