import { createStore } from "zustand/vanilla";
import { without } from "../shared/records";

// Why a page didn't load, as the native side names it.
export type PageFailureReason = "offline" | "name-not-found" | "refused" | "timed-out" | "certificate" | "bad-port" | "failed";

export interface PageFailure {
  // The address that failed; a tab sent elsewhere since leaves its failure behind.
  url: string;
  reason: PageFailureReason;
  // The engine's own words, for a failure the plain words can't name.
  detail: string;
}

// How each tab's last page load ended: a failure stands in the page's place until a load of that
// tab ends well; the padlock stands for an origin whose page came over https with a certificate the
// engine trusts, and for nothing else.
export interface LoadResultState {
  failed: Record<string, PageFailure>;
  secure: Record<string, string>;
  finish(tabId: string, result: { url: string; secure: boolean; failure?: PageFailure }): void;
}

export function origin_of(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return "";
  }
}

export function create_load_result_store() {
  return createStore<LoadResultState>()((set, get) => ({
    failed: {},
    secure: {},
    finish(tabId, { url, secure, failure }) {
      const { failed, secure: secured } = get();
      const origin = secure && !failure ? origin_of(url) : "";
      set({
        failed: failure ? { ...failed, [tabId]: failure } : without(failed, tabId),
        secure: origin.startsWith("https:") ? { ...secured, [tabId]: origin } : without(secured, tabId),
      });
    },
  }));
}

export const load_result_store = create_load_result_store();

export function failure_of(failed: Record<string, PageFailure>, tab: { id: string; url: string } | undefined): PageFailure | undefined {
  if (!tab || !Object.hasOwn(failed, tab.id)) return undefined;
  const failure = failed[tab.id];
  return failure.url === tab.url ? failure : undefined;
}

export function is_secure(secure: Record<string, string>, tab: { id: string; url: string } | undefined): boolean {
  return !!tab && Object.hasOwn(secure, tab.id) && secure[tab.id] === origin_of(tab.url);
}
