import { Languages } from "lucide-react";
import { useCallback, useRef } from "react";
import { useStore } from "zustand";
import { popup_control } from "../popups/popup_control";
import { useUiText } from "../texts/ui_text";
import { IconButton } from "../shared/icon_button";
import { TranslatePopover } from "./translate_popover";

// The toolbar's translate button with its language list, which takes part in the toolbar's rule of
// one pop-up at a time.
export function TranslateButton({ label }: { label: string }) {
  const t = useUiText();
  const holder = useRef<HTMLSpanElement>(null);
  const open = useStore(popup_control, (s) => s.shown === "translate");
  const close = useCallback(() => popup_control.getState().close("translate"), []);

  return (
    <span ref={holder} className="relative flex shrink-0">
      <IconButton tooltip={t("translate_page")} onClick={() => popup_control.getState().toggle("translate")}>
        <Languages size={14} strokeWidth={1.6} />
      </IconButton>
      <TranslatePopover open={open} onClose={close} label={label} anchor={holder} />
    </span>
  );
}
