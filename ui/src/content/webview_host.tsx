import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { popup_control } from "../popups/popup_control";
import { ui_store } from "../shared/ui_store";
import { crash_store } from "../tabs/crash_store";
import { hang_notice_shown, hang_store } from "../tabs/hang_store";
import { failure_of, load_result_store } from "../tabs/load_result_store";
import { tab_store } from "../tabs/tab_store";
import { theme_store } from "../theme/theme_store";
import { usePageSwitches } from "./page_switches";
import { GLASS_SETTLE_MS, RELAYOUT_POLL_MS, WebviewHostCore } from "./webview_host_core";

// The mounted host, so that page-load events reach its records in the same step that updates the
// tab's address (one handler, independent of which subscription answered first).
let mounted: WebviewHostCore | null = null;

export function note_page_address(label: string, url: string) {
  mounted?.note_address(label, url);
}

// Web views are re-created only once the switch has held still: toggling it twice quickly costs nothing.
function useSettled(value: boolean, ms: number): boolean {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

export function WebviewHost() {
  const tabs = useStore(tab_store, (s) => s.tabs);
  const activeId = useStore(tab_store, (s) => s.activeId);
  const suppressed = useStore(ui_store, (s) => s.suppressed);
  const rightInset = useStore(ui_store, (s) => s.rightInset);
  const crashed = useStore(crash_store, (s) => s.crashed);
  // A page that doesn't answer steps aside for its notice, as it does for the interface's overlays.
  const hung = useStore(hang_store, (s) => hang_notice_shown(s, activeId));
  // So does a page that didn't load: its view holds only an empty stand-in.
  const failed = useStore(load_result_store, (s) => !!failure_of(s.failed, tabs.find((t) => t.id === activeId)));
  const glass = useStore(theme_store, (s) => s.glassSites);
  const { adblock, proxy } = usePageSwitches();
  const appliedGlass = useSettled(glass, GLASS_SETTLE_MS);
  const ref = useRef<HTMLDivElement>(null);
  const [core] = useState(() => {
    const c = new WebviewHostCore();
    // The pop-up shown above the page keeps the keyboard focus that the new web view took.
    c.on_created = () => popup_control.getState().raise();
    return c;
  });

  useEffect(() => {
    core.open(ref.current);
    mounted = core;
    const relayout = () => core.request_layout();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(relayout);
    if (ref.current) observer?.observe(ref.current);
    window.addEventListener("resize", relayout);
    // A hidden window has nothing to place: the poll stops then, so that even its timer no longer
    // wakes the interface's web process, and it measures at once when the window is back.
    let poll: ReturnType<typeof setInterval> | null = null;
    const follow_visibility = () => {
      const hidden = document.visibilityState === "hidden";
      if (hidden && poll !== null) {
        clearInterval(poll);
        poll = null;
      } else if (!hidden && poll === null) {
        core.poll_layout();
        poll = setInterval(() => core.poll_layout(), RELAYOUT_POLL_MS);
      }
    };
    follow_visibility();
    document.addEventListener("visibilitychange", follow_visibility);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", relayout);
      document.removeEventListener("visibilitychange", follow_visibility);
      if (poll !== null) clearInterval(poll);
      if (mounted === core) mounted = null;
      core.close();
    };
  }, [core]);

  useEffect(() => core.set_right_inset(rightInset), [core, rightInset]);

  useEffect(() => {
    void core.reconcile({ tabs, activeId, suppressed: suppressed || hung || failed, glass: appliedGlass, adblock, proxy, crashed });
  }, [core, tabs, activeId, suppressed, hung, failed, appliedGlass, adblock, proxy, crashed]);

  return (
    <div
      ref={ref}
      data-kiv-webview-host=""
      className="rounded-lg absolute inset-0 overflow-hidden"
      style={{ border: "1px solid var(--border)", background: glass ? "transparent" : "var(--webview-page)" }}
    >
      {glass && <div className="chrome sec-content pointer-events-none absolute inset-0" />}
    </div>
  );
}
