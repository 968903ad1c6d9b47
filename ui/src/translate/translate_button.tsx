import { Languages, TriangleAlert } from "lucide-react";
import { useCallback, useRef } from "react";
import { useStore } from "zustand";
import { popup_control } from "../popups/popup_control";
import { useUiText } from "../texts/ui_text";
import { IconButton } from "../shared/icon_button";
import { translation_store } from "./translate_run";
import { TranslatePopover } from "./translate_popover";

// The toolbar's translate button with its language list, which takes part in the toolbar's rule of
// one pop-up at a time. While the page's translation runs the icon takes the accent; when the
// translator can't be reached the button says so beside itself until the next try or page.
export function TranslateButton({ label }: { label: string }) {
  const t = useUiText();
  const holder = useRef<HTMLSpanElement>(null);
  const open = useStore(popup_control, (s) => s.shown === "translate");
  const run = useStore(translation_store, (s) => s.state[label]);
  const close = useCallback(() => popup_control.getState().close("translate"), []);
  const toggle = () => popup_control.getState().toggle("translate");

  return (
    <span ref={holder} className="relative flex shrink-0 items-center">
      {run === "unreachable" && (
        <button
          type="button"
          role="status"
          data-kiv-translate-failure=""
          onClick={toggle}
          className={
            "flex h-[1.5rem] shrink-0 items-center gap-[5px] rounded-full border border-[var(--border)] bg-[var(--surface)] " +
            "px-[8px] text-[11px] text-[var(--text)] hover:bg-[var(--surface-hover)]"
          }
        >
          <TriangleAlert size={11} color="#e0a458" className="shrink-0" />
          {t("translate_unreachable_short")}
        </button>
      )}
      <IconButton tooltip={t("translate_page")} onClick={toggle}>
        <Languages size={14} strokeWidth={1.6} color={run === "working" ? "var(--accent)" : undefined} />
      </IconButton>
      <TranslatePopover open={open} onClose={close} label={label} anchor={holder} />
    </span>
  );
}
