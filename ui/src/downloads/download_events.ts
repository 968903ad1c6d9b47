import { useEffect } from "react";
import { listen_for_effect } from "../bridge/ipc";
import { download_store } from "./download_store";

const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

export function on_download_event(payload: unknown) {
  if (typeof payload !== "object" || payload === null) return;
  const p = payload as Record<string, unknown>;
  const url = text(p.url) ?? "";
  const s = download_store.getState();
  if (p.phase === "start") s.start({ url, name: text(p.name) || "file", path: text(p.path) ?? "" });
  else s.finish(url, text(p.path) ?? null, Boolean(p.success));
}

// app_root's listener, for the interface's lifetime.
export function useDownloadEvents() {
  useEffect(() => listen_for_effect("kiv-download", on_download_event), []);
}
