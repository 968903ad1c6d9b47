import { motion, useIsPresent } from "framer-motion";
import { ChevronDown, ChevronUp, Search, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useUiText } from "../texts/ui_text";
import { clear_find_selection, create_find_scheduler, run_find } from "./find_search";

export interface FindBarProps {
  label: string;
  onClose: () => void;
}

function BarButton({ label, onClick, children }: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      className={
        "flex h-[16.25px] w-[16.25px] shrink-0 items-center justify-center rounded border-0 bg-transparent p-0 " +
        "text-[var(--text-dim)] transition-colors hover:text-[var(--text)]"
      }
    >
      {children}
    </button>
  );
}

// The page's own text search, driven from the toolbar.
export function FindBar({ label, onClose }: FindBarProps) {
  const t = useUiText();
  const input = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState("");
  const present = useIsPresent();
  // One pending search at a time, for the tab it was typed for.
  const scheduler = useMemo(() => create_find_scheduler((q) => run_find(label, q, false, true)), [label]);

  useEffect(() => input.current?.focus(), []);

  // Leaving (or moving to another tab) must not leave a match highlighted in the page searched, nor
  // let a pending search land after the bar has gone; it counts as gone as soon as it starts leaving.
  useEffect(() => {
    if (!present) return;
    return () => {
      scheduler.cancel();
      clear_find_selection(label);
    };
  }, [label, present, scheduler]);

  const step = (backward: boolean) => run_find(label, query, backward, false);

  return (
    <motion.div
      data-kiv-find-bar=""
      initial={{ width: 0, opacity: 0 }}
      animate={{ width: 230, opacity: 1 }}
      exit={{ width: 0, opacity: 0 }}
      transition={{ duration: 0.15 }}
      className="flex h-[29.25px] shrink-0 items-center gap-[3.25px] overflow-hidden rounded-full px-[6.5px]"
      style={{ background: "var(--surface)", border: "1px solid var(--accent)" }}
    >
      <Search size={11} strokeWidth={1.6} color="var(--text-dim)" className="shrink-0" />
      <input
        ref={input}
        value={query}
        placeholder={t("find_placeholder")}
        spellCheck={false}
        autoComplete="off"
        onChange={(e) => {
          setQuery(e.target.value);
          scheduler.change(e.target.value);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            step(e.shiftKey);
          } else if (e.key === "Escape") {
            e.preventDefault();
            onClose();
          }
        }}
        className="min-w-0 flex-1 border-0 bg-transparent p-0 text-[12px] text-[var(--text)] outline-none"
      />
      <BarButton label="Previous match" onClick={() => step(true)}>
        <ChevronUp size={11} strokeWidth={1.6} />
      </BarButton>
      <BarButton label="Next match" onClick={() => step(false)}>
        <ChevronDown size={11} strokeWidth={1.6} />
      </BarButton>
      <BarButton label="Close find" onClick={onClose}>
        <X size={11} strokeWidth={1.6} />
      </BarButton>
    </motion.div>
  );
}
