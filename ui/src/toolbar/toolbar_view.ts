import { useStore } from "zustand";
import { bookmark_store, is_bookmarked } from "../search/bookmark_store";
import { is_page_url } from "../shared/ids";
import { is_secure, load_result_store } from "../tabs/load_result_store";
import { loading_store } from "../tabs/loading_store";
import { NEW_TAB_URL, tab_store, type Tab } from "../tabs/tab_store";
import { zoom_store } from "../tabs/zoom_store";

export interface ToolbarView {
  active: Tab | undefined;
  // The active tab when its page web view shows it; navigation, zoom and the page's own buttons need one.
  webTab: Tab | undefined;
  pageUrl: string;
  loading: boolean;
  zoomPercent: number;
  host: string;
  bookmarked: boolean;
  insecure: boolean;
  // The page came over https with a certificate the engine trusts: the padlock.
  secure: boolean;
}

// The host of an address with one leading "www." removed; an address without a host (about:blank)
// as it stands, so the field never keeps showing where the page no longer is; nothing for what
// doesn't parse.
export function display_host(pageUrl: string): string {
  if (pageUrl === "") return "";
  try {
    const host = new URL(pageUrl).hostname.replace(/^www\./i, "");
    return host === "" ? pageUrl : host;
  } catch {
    return "";
  }
}

export function page_url_of(active: Tab | undefined): string {
  return !active || active.url === NEW_TAB_URL ? "" : active.url;
}

export function useToolbarView(): ToolbarView {
  const active = useStore(tab_store, (s) => s.tabs.find((t) => t.id === s.activeId));
  const webTab = active && is_page_url(active.url) ? active : undefined;
  const pageUrl = page_url_of(active);
  const loading = useStore(loading_store, (s) => (active ? (s.loading[active.id] ?? false) : false));
  const factor = useStore(zoom_store, (s) => (webTab ? (s.zoom[webTab.id] ?? 1) : 1));
  const secure = useStore(load_result_store, (s) => !!webTab && is_secure(s.secure, webTab));
  const bookmarked = useStore(bookmark_store, (s) => pageUrl !== "" && is_bookmarked(s.bookmarks, pageUrl));
  return {
    active,
    webTab,
    pageUrl,
    loading,
    zoomPercent: webTab ? Math.round(factor * 100) : 100,
    host: display_host(pageUrl),
    bookmarked,
    insecure: /^http:\/\//i.test(pageUrl),
    secure,
  };
}
