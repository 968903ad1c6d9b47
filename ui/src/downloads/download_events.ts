import { useEffect } from "react";
import { listen_for_effect } from "../bridge/ipc";
import { download_store } from "./download_store";

const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const count = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : null);

export function on_download_event(payload: unknown) {
  if (typeof payload !== "object" || payload === null) return;
  const p = payload as Record<string, unknown>;
  const url = text(p.url) ?? "";
  const id = text(p.id);
  const s = download_store.getState();
  if (p.phase === "start") s.start({ id, url, name: text(p.name) || "file", path: text(p.path) ?? "" });
  else if (p.phase === "progress") {
    const received = count(p.received);
    if (id !== undefined && received !== null) s.progress(id, received, count(p.total));
  } else s.finish(url, text(p.path) ?? null, Boolean(p.success), id, text(p.reason));
}

// app_root's listener, for the interface's lifetime.
export function useDownloadEvents() {
  useEffect(() => listen_for_effect("kiv-download", on_download_event), []);
}
