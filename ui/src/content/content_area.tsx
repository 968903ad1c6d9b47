import { useStore } from "zustand";
import { is_page_url } from "../shared/ids";
import { PAGE_AREA_ID } from "../shared/page_cover";
import { ui_store } from "../shared/ui_store";
import { NewtabPage } from "../newtab/newtab_page";
import { SettingsPage } from "../settings/settings_page";
import { crash_store, is_crashed } from "../tabs/crash_store";
import { hang_notice_shown, hang_store } from "../tabs/hang_store";
import { failure_of, load_result_store } from "../tabs/load_result_store";
import { NEW_TAB_URL, SETTINGS_URL, tab_store } from "../tabs/tab_store";
import { CrashNotice } from "./crash_notice";
import { FailNotice } from "./fail_notice";
import { HangNotice } from "./hang_notice";
import { WebviewHost } from "./webview_host";

export function ContentArea() {
  const suppressed = useStore(ui_store, (s) => s.suppressed);
  const activeUrl = useStore(tab_store, (s) => s.tabs.find((t) => t.id === s.activeId)?.url);
  const activeId = useStore(tab_store, (s) => s.activeId);
  const page = activeUrl !== undefined && is_page_url(activeUrl);
  const crashed = useStore(crash_store, (s) => page && is_crashed(s.crashed, { id: activeId, url: activeUrl }));
  const hung = useStore(hang_store, (s) => page && !crashed && hang_notice_shown(s, activeId));
  const failure = useStore(load_result_store, (s) =>
    page && !crashed && !hung ? failure_of(s.failed, { id: activeId, url: activeUrl }) : undefined,
  );
  // With no tab to show, the start page stands in, so the window is never blank.
  const newtab = activeUrl === undefined || activeUrl === NEW_TAB_URL;

  return (
    <div
      id={PAGE_AREA_ID}
      className="relative min-h-0 flex-1"
      style={{ margin: "0 var(--content-gap, 8px) var(--content-gap, 8px)" }}
    >
      <WebviewHost />
      {newtab && <NewtabPage />}
      {/* Keyed by tab: another tab showing the page too starts it afresh, as any return to it does. */}
      {activeUrl === SETTINGS_URL && <SettingsPage key={activeId} />}
      {crashed && !suppressed && <CrashNotice label={activeId} />}
      {hung && !suppressed && <HangNotice label={activeId} />}
      {failure && !suppressed && <FailNotice label={activeId} failure={failure} />}
      {/* The parked page would leave a hole; a frosted surface stands in for it. */}
      {suppressed && page && <div className="chrome sec-content rounded-lg pointer-events-none absolute inset-0" />}
    </div>
  );
}
