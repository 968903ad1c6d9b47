import { persisted_store } from "../shared/persisted_store";
import { array_of, is_number, is_string, object_with } from "../shared/shape";
import { random_uuid } from "../shared/ids";
import { HISTORY_TITLE_LIMIT } from "./history_store";

export interface Bookmark {
  id: string;
  url: string;
  title: string;
  addedAt: number;
}

export interface BookmarkState {
  bookmarks: Bookmark[];
  has(url: string): boolean;
  toggle(url: string, title: string): void;
  remove(id: string): void;
}

// Exact comparison: an address differing only by a slash or letter case is another bookmark.
export function is_bookmarked(bookmarks: readonly Bookmark[], url: string): boolean {
  return bookmarks.some((b) => b.url === url);
}

export function create_bookmark_store() {
  const store = persisted_store<BookmarkState>(
    (set, get) => ({
      bookmarks: [],
      has: (url) => is_bookmarked(get().bookmarks, url),
      toggle(url, title) {
        const { bookmarks } = get();
        if (is_bookmarked(bookmarks, url)) {
          set({ bookmarks: bookmarks.filter((b) => b.url !== url) });
          return;
        }
        const kept = title.length > HISTORY_TITLE_LIMIT ? title.slice(0, HISTORY_TITLE_LIMIT) : title;
        set({ bookmarks: [{ id: random_uuid(), url, title: kept, addedAt: Date.now() }, ...bookmarks] });
        // A bookmark that can't be kept is not shown as made; the user has been told why.
        if (store.persist() === "refused") set({ bookmarks });
      },
      remove: (id) => set({ bookmarks: get().bookmarks.filter((b) => b.id !== id) }),
    }),
    {
      key: "kiv-bookmarks",
      shape: { bookmarks: array_of(object_with({ id: is_string, url: is_string, title: is_string, addedAt: is_number })) },
    },
  );
  return store;
}

export const bookmark_store = create_bookmark_store();
