import { persisted_store } from "../shared/persisted_store";
import { is_array } from "../shared/shape";
import { random_uuid } from "../shared/ids";

export type DownloadStatus = "active" | "done" | "failed";

export interface DownloadRecord {
  id: string;
  name: string;
  url: string;
  path: string;
  status: DownloadStatus;
  startedAt: number;
  // While it runs: the bytes received and the size the server gave (null when it gave none).
  received?: number;
  total?: number | null;
  // Why a failed one failed ("cancelled", "connection-lost", "disk-full", "no-permission",
  // "failed"); none for one that failed before reasons were reported.
  reason?: string;
}

export const DOWNLOADS_IN_MEMORY = 100;
export const DOWNLOADS_KEPT = 40;

export interface DownloadState {
  items: DownloadRecord[];
  unseen: number;
  // id: the native side's id of the download, which its later events carry.
  start(d: { id?: string; url: string; name: string; path: string }): void;
  progress(id: string, received: number, total: number | null): void;
  finish(url: string, path: string | null, success: boolean, id?: string, reason?: string): void;
  remove(id: string): void;
  clearDone(): void;
  markSeen(): void;
}

// The active record a finish event belongs to. The destination path tells two downloads of one
// address apart, so it decides first; then the address. Never just any active record: that row
// would get the other file's path, and Open would launch a file other than the one named. (The
// native side reports the address it saw at the start, so a download's finish always matches.)
export function finished_record(items: DownloadRecord[], url: string, path: string | null, id?: string): number {
  const active = (r: DownloadRecord) => r.status === "active";
  // The download's own id says which it is, even for a failed one, which has no path any more.
  if (id) {
    const i = items.findIndex((r) => active(r) && r.id === id);
    if (i >= 0) return i;
  }
  if (path) {
    const i = items.findIndex((r) => active(r) && r.path === path);
    if (i >= 0) return i;
  }
  return items.findIndex((r) => active(r) && r.url === url);
}

function is_record(v: unknown): v is DownloadRecord {
  if (typeof v !== "object" || v === null) return false;
  const r = v as Record<string, unknown>;
  return (
    typeof r.id === "string" &&
    !r.id.includes(":") &&
    typeof r.name === "string" &&
    typeof r.url === "string" &&
    typeof r.path === "string" &&
    (r.status === "done" || r.status === "failed") &&
    typeof r.startedAt === "number" &&
    (r.reason === undefined || typeof r.reason === "string")
  );
}

// How far a download got means nothing once it has ended.
function without_progress(r: DownloadRecord): DownloadRecord {
  const out = { ...r };
  delete out.received;
  delete out.total;
  return out;
}

// Only finished and failed downloads outlive the interface, the newest 40 of them.
const kept = (items: DownloadRecord[]) =>
  items
    .filter((r) => r.status !== "active")
    .slice(0, DOWNLOADS_KEPT)
    .map(without_progress);

// An id of the native side's stands for the record when it can (one with a colon would not survive
// the pop-up's actions).
const fresh_id = (id?: string) => (id && !id.includes(":") ? id : random_uuid());

export function create_download_store() {
  return persisted_store<DownloadState>(
    (set, get) => ({
      items: [],
      unseen: 0,
      start({ id, url, name, path }) {
        const taken = id !== undefined && get().items.some((r) => r.id === id);
        const record: DownloadRecord = {
          id: taken ? random_uuid() : fresh_id(id),
          name,
          url,
          path,
          status: "active",
          startedAt: Date.now(),
        };
        set({ items: [record, ...get().items].slice(0, DOWNLOADS_IN_MEMORY), unseen: get().unseen + 1 });
      },
      progress(id, received, total) {
        const items = get().items;
        const i = items.findIndex((r) => r.id === id && r.status === "active");
        if (i < 0) return;
        const next = items.slice();
        next[i] = { ...items[i], received, total };
        set({ items: next });
      },
      finish(url, path, success, id, reason) {
        const items = get().items;
        const i = finished_record(items, url, path, id);
        if (i < 0) return;
        const next = items.slice();
        next[i] = { ...without_progress(items[i]), status: success ? "done" : "failed", path: path ?? items[i].path };
        if (!success) next[i].reason = reason ?? "failed";
        set({ items: next });
      },
      remove: (id) => set({ items: get().items.filter((r) => r.id !== id) }),
      clearDone: () => set({ items: get().items.filter((r) => r.status === "active") }),
      markSeen: () => set({ unseen: 0 }),
    }),
    {
      key: "kiv-downloads",
      shape: { items: is_array },
      record: (s) => ({ items: kept(s.items) }),
      // A list too large for its share (addresses of data, say) keeps its newer half.
      shrink: (record) => {
        const items = record.items as DownloadRecord[];
        return items.length ? { items: items.slice(0, items.length >> 1) } : null;
      },
      merge(_defaults, stored) {
        if (!Array.isArray(stored.items)) return {};
        const items = stored.items.filter(is_record);
        // Each record stands alone: one of the wrong shape costs only itself.
        if (items.length < stored.items.length)
          console.error(`[Kiv] kiv-downloads: ${stored.items.length - items.length} stored records of the field "items" are not of their shape; they are left out`);
        return { items: kept(items) };
      },
    },
  );
}

export const download_store = create_download_store();

// The toolbar badge: nothing at 0, the count up to 9, then "9+".
export function badge_text(unseen: number): string {
  if (unseen <= 0) return "";
  return unseen > 9 ? "9+" : String(unseen);
}
