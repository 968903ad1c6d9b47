import { AnimatePresence, motion } from "framer-motion";
import { Clock, Globe, Search } from "lucide-react";
import { memo, useLayoutEffect, useRef } from "react";
import { MatchHighlight } from "./match_highlight";
import type { SuggestionEntry } from "./suggestion_list";

function EntryIcon({ kind }: { kind: SuggestionEntry["kind"] }) {
  const props = { size: 13, strokeWidth: 1.6, className: "shrink-0" };
  if (kind === "tab") return <Globe {...props} color="var(--accent)" />;
  if (kind === "url") return <Globe {...props} color="var(--text-dim)" />;
  if (kind === "history") return <Clock {...props} color="var(--text-dim)" />;
  return <Search {...props} color="var(--text-dim)" />;
}

interface ViewProps {
  open: boolean;
  list: readonly SuggestionEntry[];
  index: number;
  // The text the list was built for: its first match stands out in every row.
  query: string;
  onHover: (index: number) => void;
  onPick: (entry: SuggestionEntry) => void;
}

const target = (e: SuggestionEntry) => (e.kind === "tab" ? e.tabId : e.url);
const sameEntry = (a: SuggestionEntry, b: SuggestionEntry) =>
  a.kind === b.kind && a.id === b.id && a.label === b.label && a.sub === b.sub && target(a) === target(b);

// The field renders again on every key, with a list built afresh; rows whose entries are the same
// are left as they stand, so a key that changes no row asks nothing of the list.
const sameView = (a: ViewProps, b: ViewProps) =>
  a.open === b.open &&
  a.index === b.index &&
  a.query === b.query &&
  a.list.length === b.list.length &&
  a.list.every((e, i) => sameEntry(e, b.list[i]));

export const SuggestionListView = memo(function SuggestionListView(props: ViewProps) {
  const { open, list, index, query } = props;
  // The handlers of the last render, whatever render drew the rows.
  const handlers = useRef(props);
  useLayoutEffect(() => {
    handlers.current = props;
  });
  return (
    <AnimatePresence>
      {open && (
        <motion.div
          role="listbox"
          id="kiv-omnibox-list"
          className="chrome panel absolute inset-x-0 top-[2.75rem] z-[2000] overflow-hidden rounded-lg border border-solid shadow-lg"
          style={{ borderColor: "var(--border)" }}
          initial={{ opacity: 0, y: -4 }}
          animate={{ opacity: 1, y: 0 }}
          exit={{ opacity: 0, y: -4 }}
          transition={{ duration: 0.1 }}
        >
          {list.map((entry, i) => (
            <div
              key={`${i}:${entry.id}`}
              role="option"
              aria-selected={i === index}
              data-kind={entry.kind}
              className="flex h-[2.5rem] cursor-pointer items-center gap-[0.625rem] px-[0.75rem]"
              style={{ background: i === index ? "var(--surface-active)" : "transparent" }}
              onMouseEnter={() => handlers.current.onHover(i)}
              onMouseDown={(e) => {
                // The field keeps the focus; the entry is chosen at the press.
                e.preventDefault();
                handlers.current.onPick(entry);
              }}
            >
              <EntryIcon kind={entry.kind} />
              <span className="min-w-0 flex-1 truncate text-[12.5px]">
                <MatchHighlight label={entry.label} query={query} />
              </span>
              {entry.sub !== undefined && (
                <span className="max-w-[200px] shrink-0 truncate text-[11px] text-[var(--text-dim)]">{entry.sub}</span>
              )}
            </div>
          ))}
        </motion.div>
      )}
    </AnimatePresence>
  );
}, sameView);
