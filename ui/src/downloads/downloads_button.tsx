import { Download } from "lucide-react";
import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { native_popup } from "../popups/native_popup";
import { measured_box, popup_control } from "../popups/popup_control";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { IconButton } from "../shared/icon_button";
import { badge_text, download_store } from "./download_store";
import { native_bridge } from "../bridge/native_bridge";
import { UI_POPUP_LABEL } from "../popups/native_popup";
import {
  DOWNLOADS_POPUP_WIDTH,
  downloads_action,
  downloads_layout,
  downloads_popup,
  downloads_popup_height,
  downloads_progress_script,
} from "./downloads_popup";

const close_downloads = () => popup_control.getState().close("downloads");
const on_action = (action: string) => downloads_action(action, close_downloads);

export function DownloadsButton() {
  const t = useUiText();
  const ref = useRef<HTMLButtonElement>(null);
  const shown = useStore(popup_control, (s) => s.shown === "downloads");
  const raised = useStore(popup_control, (s) => s.raised);
  const items = useStore(download_store, (s) => s.items);
  const unseen = useStore(download_store, (s) => s.unseen);
  const ru = useStore(locale_store, (s) => s.locale === "ru");

  const layout = downloads_layout(items);

  // Rebuilt whenever the list or the language changes while shown; what it shows counts as seen.
  useEffect(() => {
    if (!shown) return;
    const box = measured_box(ref.current);
    if (!box) return;
    const now = download_store.getState().items;
    native_popup.open(box, DOWNLOADS_POPUP_WIDTH, downloads_popup_height(now.length), downloads_popup(now, ru), on_action);
    download_store.getState().markSeen();
  }, [shown, layout, ru, raised]);

  // How far the running downloads are changes a few times a second: patched into the page shown,
  // which a rebuild would make flicker and lose its place.
  useEffect(() => {
    if (!shown) return;
    const script = downloads_progress_script(items, ru);
    if (script) native_bridge.eval(UI_POPUP_LABEL, script).catch(() => {});
  }, [shown, items, ru]);

  const badge = badge_text(unseen);
  return (
    <IconButton
      buttonRef={ref}
      tooltip={t("downloads") || "Downloads"}
      onClick={() => popup_control.getState().toggle("downloads")}
    >
      <Download size={14} strokeWidth={1.6} />
      {badge && (
        <span
          data-testid="downloads-badge"
          className="absolute top-[-0.375rem] right-[-0.375rem] flex h-[13px] min-w-[13px] items-center justify-center rounded-full px-[2px] text-[8px] leading-none font-bold"
          style={{ background: "var(--accent)", color: "#15120e" }}
        >
          {badge}
        </span>
      )}
    </IconButton>
  );
}
