import { AnimatePresence, motion } from "framer-motion";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { bookmark_store } from "../search/bookmark_store";
import { history_store } from "../search/history_store";
import { SETTINGS_URL, tab_store } from "../tabs/tab_store";
import { theme_store } from "../theme/theme_store";
import { useUiText } from "../texts/ui_text";
import { focus_active_tab } from "../commands/command_dispatcher";
import { palette_entries, type PaletteActions, type PaletteEntry } from "./palette_entries";

export const PALETTE_FOCUS_DELAY_MS = 10;

export interface CommandPaletteProps {
  open: boolean;
  onClose(): void;
  onToggleAI(): void;
}

// Store actions read at the moment an entry runs, never a copy from an earlier render.
function palette_actions(onToggleAI: () => void): PaletteActions {
  const tabs = () => tab_store.getState();
  return {
    addTab: (url) => tabs().addTab(url),
    openSettings: () => tabs().openOrFocus(SETTINGS_URL),
    toggleAi: onToggleAI,
    closeTab: (id) => tabs().closeTab(id),
    reopenClosed: () => tabs().reopenClosed(),
    setActive: (id) => tabs().setActive(id),
    setTheme: (theme) => theme_store.getState().setTheme(theme),
  };
}

export function CommandPalette({ open, onClose, onToggleAI }: CommandPaletteProps) {
  // However it closes (Escape, an entry, a click outside, Ctrl+K again), the keyboard goes back to
  // where the user looks: the palette's field is gone and the page it hid comes back.
  const was_open = useRef(open);
  useEffect(() => {
    if (was_open.current && !open) focus_active_tab();
    was_open.current = open;
  }, [open]);
  return (
    <AnimatePresence>
      {open && <PalettePanel key="palette" onClose={onClose} onToggleAI={onToggleAI} />}
    </AnimatePresence>
  );
}

// Mounted afresh at every opening, so the query and the selection start empty and at 0.
function PalettePanel({ onClose, onToggleAI }: Omit<CommandPaletteProps, "open">) {
  const t = useUiText();
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const tabs = useStore(tab_store, (s) => s.tabs);
  const activeId = useStore(tab_store, (s) => s.activeId);
  const closed = useStore(tab_store, (s) => s.closed);
  const bookmarks = useStore(bookmark_store, (s) => s.bookmarks);
  const history = useStore(history_store, (s) => s.entries);

  const entries = useMemo(
    () =>
      palette_entries({ query, tabs, activeId, closed, bookmarks, history }, t, palette_actions(onToggleAI)),
    [query, tabs, activeId, closed, bookmarks, history, t, onToggleAI],
  );

  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), PALETTE_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  const choose = (entry: PaletteEntry | undefined) => {
    if (!entry) return;
    entry.run();
    onClose();
  };

  const on_key = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setSelected((i) => Math.max(0, Math.min(i + 1, entries.length - 1)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setSelected((i) => Math.max(i - 1, 0));
    } else if (e.key === "Enter") {
      e.preventDefault();
      choose(entries[selected]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      onClose();
    }
  };

  return (
    <motion.div
      className={
        "fixed inset-0 z-[500] grid place-items-start justify-center bg-[rgba(0,0,0,0.35)] pt-[15vh] " +
        "backdrop-blur-sm"
      }
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.12 }}
      onClick={onClose}
    >
      <motion.div
        role="dialog"
        className={
          "chrome panel w-[560px] max-w-[90vw] overflow-hidden rounded-xl border border-[var(--border)] " +
          "bg-[var(--shell-bg)] shadow-2xl"
        }
        initial={{ y: -10, scale: 0.96, opacity: 0 }}
        animate={{ y: 0, scale: 1, opacity: 1 }}
        exit={{ y: -10, scale: 0.96, opacity: 0 }}
        transition={{ duration: 0.18, ease: [0.16, 1, 0.3, 1] }}
        onClick={(e) => e.stopPropagation()}
      >
        <input
          ref={input}
          value={query}
          placeholder={t("cmd_palette_placeholder")}
          onChange={(e) => {
            setQuery(e.target.value);
            setSelected(0);
          }}
          onKeyDown={on_key}
          className="h-12 w-full border-b border-[var(--border)] bg-transparent px-4 text-[14px] text-[var(--text)] outline-none"
        />
        <div className="max-h-[400px] overflow-y-auto p-1.5">
          {entries.length === 0 && (
            <div className="py-3 text-center text-[12px] text-[var(--text-dim)]">No results</div>
          )}
          {entries.map((entry, i) => {
            const heading = i === 0 || entries[i - 1].section !== entry.section ? entry.section : null;
            const Icon = entry.icon;
            return (
              <div key={entry.id}>
                {heading !== null && (
                  <div className="px-3 pt-2 pb-1 text-[10px] tracking-[0.16em] text-[var(--text-dim)] uppercase">
                    {heading}
                  </div>
                )}
                <button
                  type="button"
                  aria-selected={i === selected}
                  onMouseEnter={() => setSelected(i)}
                  onClick={() => choose(entry)}
                  className={`flex h-9 w-full items-center gap-2.5 rounded-md px-3 text-left ${
                    i === selected ? "bg-[var(--surface-active)]" : ""
                  }`}
                >
                  <Icon size={13} className="shrink-0 text-[var(--text-dim)]" />
                  <span className="min-w-0 flex-1 truncate text-[13px] text-[var(--text)]">{entry.label}</span>
                  {entry.hint && (
                    <span className="max-w-[160px] truncate text-[11px] text-[var(--text-dim)]">{entry.hint}</span>
                  )}
                </button>
              </div>
            );
          })}
        </div>
      </motion.div>
    </motion.div>
  );
}
