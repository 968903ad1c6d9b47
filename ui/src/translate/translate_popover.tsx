import { AnimatePresence, motion } from "framer-motion";
import { Check, Languages, TriangleAlert } from "lucide-react";
import { useEffect, useRef, type RefObject } from "react";
import { useStore } from "zustand";
import { locale_store } from "../texts/locale_store";
import { translate_targets } from "../texts/translate_targets";
import { useUiText } from "../texts/ui_text";
import { translate_tab, translation_store } from "./translate_run";

export interface TranslatePopoverProps {
  open: boolean;
  onClose: () => void;
  // The tab to translate; without one a choice only stores the language.
  label: string | undefined;
  // The element holding the button that opens the popover: presses there are the button's own.
  anchor: RefObject<HTMLElement | null>;
}

const spring = { type: "spring", damping: 24, stiffness: 320 } as const;

export function choose_translation(code: string, label: string | undefined) {
  locale_store.getState().setTranslateTo(code);
  if (label !== undefined) void translate_tab(label, code);
}

export function TranslatePopover({ open, onClose, label, anchor }: TranslatePopoverProps) {
  const t = useUiText();
  const translateTo = useStore(locale_store, (s) => s.translateTo);
  const unreachable = useStore(translation_store, (s) => label !== undefined && s.state[label] === "unreachable");
  const panel = useRef<HTMLDivElement>(null);

  // Armed from the next turn, so the press that opened the popover doesn't close it again.
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const target = e.target instanceof Node ? e.target : null;
      if (target && (panel.current?.contains(target) || anchor.current?.contains(target))) return;
      onClose();
    };
    const arm = setTimeout(() => document.addEventListener("mousedown", onDown), 0);
    return () => {
      clearTimeout(arm);
      document.removeEventListener("mousedown", onDown);
    };
  }, [open, onClose, anchor]);

  return (
    <AnimatePresence>
      {open && (
        <motion.div
          ref={panel}
          data-kiv-translate-popover=""
          initial={{ opacity: 0, y: -8, scale: 0.97 }}
          animate={{ opacity: 1, y: 0, scale: 1 }}
          exit={{ opacity: 0, y: -8, scale: 0.97 }}
          transition={spring}
          className="chrome panel absolute right-0 z-[60] w-[248px] overflow-hidden rounded-2xl shadow-2xl"
          style={{ top: "35.75px", border: "1px solid var(--border)" }}
        >
          <div
            className="flex h-[35.75px] items-center gap-[6.5px] px-[13px]"
            style={{ borderBottom: "1px solid var(--border)" }}
          >
            <Languages size={14} strokeWidth={1.6} color="var(--accent)" />
            <span className="text-[13px] font-semibold text-[var(--text)]">{t("translate_page")}</span>
          </div>
          {unreachable && (
            <div
              role="alert"
              data-kiv-translate-failure=""
              className="flex items-start gap-[6.5px] px-[13px] py-[6.5px] text-[11.5px] leading-[1.45] text-[var(--text)]"
              style={{ borderBottom: "1px solid var(--border)" }}
            >
              <TriangleAlert size={12} className="mt-[2px] shrink-0" color="#e0a458" />
              <span>{t("translate_unreachable")}</span>
            </div>
          )}
          <div role="listbox" className="max-h-[300px] overflow-y-auto py-[4.875px]">
            {translate_targets.map((lang) => (
              <button
                key={lang.code}
                type="button"
                role="option"
                aria-selected={lang.code === translateTo}
                data-lang={lang.code}
                onClick={() => {
                  choose_translation(lang.code, label);
                  onClose();
                }}
                className={
                  "flex h-[29.25px] w-full items-center justify-between border-0 bg-transparent px-[13px] text-left " +
                  "text-[12.5px] text-[var(--text)] hover:bg-[var(--surface-hover)]"
                }
              >
                <span>{lang.label}</span>
                {lang.code === translateTo && <Check size={13} strokeWidth={1.6} color="var(--accent)" />}
              </button>
            ))}
          </div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
