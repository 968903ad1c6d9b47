import { useEffect } from "react";
import { listen_for_effect } from "../bridge/ipc";
import { native_bridge } from "../bridge/native_bridge";
import { is_page_url, is_web_url } from "../shared/ids";
import { failure_of, load_result_store, type PageFailureReason } from "../tabs/load_result_store";
import { loading_store } from "../tabs/loading_store";
import { tab_store } from "../tabs/tab_store";
import { zoom_store } from "../tabs/zoom_store";
import { locale_store } from "../texts/locale_store";
import { forget_translation, translate_tab } from "../translate/translate_run";
import { note_page_address } from "./webview_host";

export interface PageLoadEvent {
  label: string;
  loading: boolean;
  url: string;
}

const REASONS: readonly string[] = ["offline", "name-not-found", "refused", "timed-out", "certificate", "bad-port", "failed"];

export const AUTO_TRANSLATE_DELAY_MS = 400;

// Pages that measured themselves while their web view was still being placed lay out again.
export const RELAYOUT_SCRIPT =
  "[100,400,900,1600].forEach(function(d){setTimeout(function(){try{window.dispatchEvent(new Event('resize'))}catch(e){}},d)});";

// The search engine's and the translator's own pages are never translated.
export function is_google_address(url: string): boolean {
  return /\/\/([a-z0-9-]+\.)*google\.[a-z.]+\//i.test(url);
}

function as_event(payload: unknown): PageLoadEvent | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { label, loading, url } = payload as Record<string, unknown>;
  if (typeof label !== "string" || typeof loading !== "boolean" || typeof url !== "string") return null;
  return { label, loading, url };
}

// The tab follows where its page is, whether a load or the page's own history said so.
function follow_page_address(label: string, url: string) {
  if (!is_page_url(url)) return;
  // The host's record first: the address change below then doesn't look like a new destination.
  note_page_address(label, url);
  const tab = tab_store.getState().tabs.find((t) => t.id === label);
  if (tab && tab.url !== url) tab_store.getState().updateTab(label, { url });
}

export function handle_page_load(e: PageLoadEvent) {
  loading_store.getState().setLoading(e.label, e.loading);
  follow_page_address(e.label, e.url);
  if (e.loading) {
    forget_translation(e.label);
    return;
  }
  // A page that didn't load has nothing to zoom, lay out or translate.
  if (failure_of(load_result_store.getState().failed, { id: e.label, url: e.url })) return;

  const factor = zoom_store.getState().zoom[e.label];
  if (factor !== undefined && factor !== 1) native_bridge.setZoom(e.label, factor).catch(() => {});
  native_bridge.eval(e.label, RELAYOUT_SCRIPT).catch(() => {});

  const { autoTranslate, translateTo } = locale_store.getState();
  const url = tab_store.getState().tabs.find((t) => t.id === e.label)?.url;
  if (autoTranslate && url !== undefined && is_web_url(url) && !is_google_address(url)) {
    setTimeout(() => void translate_tab(e.label, translateTo), AUTO_TRANSLATE_DELAY_MS);
  }
}

// How a load ended, told just before its end: whether the page came over https with a certificate
// the engine trusts, or why it didn't load.
export function handle_page_result(payload: unknown) {
  if (typeof payload !== "object" || payload === null) return;
  const { label, url, secure, failure, detail } = payload as Record<string, unknown>;
  if (typeof label !== "string" || typeof url !== "string") return;
  const reason = typeof failure === "string" ? ((REASONS.includes(failure) ? failure : "failed") as PageFailureReason) : null;
  load_result_store.getState().finish(label, {
    url,
    secure: secure === true,
    failure: reason ? { url, reason, detail: typeof detail === "string" ? detail : "" } : undefined,
  });
}

// pushState, replaceState and fragment links move the page without a load.
export function handle_page_address(payload: unknown) {
  if (typeof payload !== "object" || payload === null) return;
  const { label, url } = payload as Record<string, unknown>;
  if (typeof label === "string" && typeof url === "string") follow_page_address(label, url);
}

export function usePageLoadEvents() {
  useEffect(() => {
    const loads = listen_for_effect("kiv-page-load", (payload) => {
      const e = as_event(payload);
      if (e) handle_page_load(e);
    });
    const results = listen_for_effect("kiv-page-result", handle_page_result);
    const moves = listen_for_effect("kiv-page-address", handle_page_address);
    return () => {
      loads();
      results();
      moves();
    };
  }, []);
}
