import { motion } from "framer-motion";
import { X } from "lucide-react";
import { memo, useState, type MouseEvent } from "react";
import type { Tab } from "../tabs/tab_store";
import { TabFavicon } from "./tab_favicon";
import { RenameField } from "./rename_field";
import { tab_drop_handlers, TAB_DRAG_TYPE } from "./sidebar_groups";

export interface RenameProps {
  text: string;
  onChange: (text: string) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

export interface TabRowProps {
  tab: Tab;
  // Rows inside a folder sit a little further in than the folder's own indent.
  nested?: boolean;
  active: boolean;
  rename: RenameProps | null;
  closeLabel: string;
  renameLabel: string;
  // Told which tab, so that the same handlers serve every row and a row whose own props hold
  // is left as it was when another tab comes in front.
  onActivate: (id: string) => void;
  onClose: (id: string) => void;
  onMenu: (e: MouseEvent, id: string) => void;
  onStartRename: (tab: Tab) => void;
  onDropTab: (dragId: string, onto: string) => void;
}

export const TabRow = memo(function TabRow(props: TabRowProps) {
  const { tab, active, rename } = props;
  const [over, setOver] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  return (
    <motion.div
      layout="position"
      initial={{ opacity: 0, x: -6 }}
      animate={{ opacity: 1, x: 0, height: "auto" }}
      exit={{ opacity: 0, x: -6, height: 0 }}
      transition={{ duration: 0.15 }}
      className={"shrink-0 overflow-hidden" + (props.nested ? " ml-[0.25rem]" : "")}
    >
      <div
        role="tab"
        aria-selected={active}
        data-tab-id={tab.id}
        draggable={!rename}
        onDragStart={(e) => {
          e.dataTransfer.setData(TAB_DRAG_TYPE, tab.id);
          e.dataTransfer.effectAllowed = "move";
        }}
        {...tab_drop_handlers(setDragOver, (id) => {
          if (id !== tab.id) props.onDropTab(id, tab.id);
        })}
        onMouseEnter={() => setOver(true)}
        onMouseLeave={() => setOver(false)}
        onClick={() => props.onActivate(tab.id)}
        onContextMenu={(e) => props.onMenu(e, tab.id)}
        className={
          "sec-tab flex h-[var(--tab-height,32px)] cursor-default items-center gap-[0.5rem] overflow-hidden px-[0.5rem] transition-colors " +
          (active
            ? "bg-[var(--sec-tab-bg,var(--surface-active))] text-[var(--text)]"
            : "text-[var(--text-dim)] hover:bg-[var(--surface-hover)] hover:text-[var(--text)]")
        }
        style={{
          borderRadius: "var(--sec-tab-radius, calc(var(--radius, 12px) * 0.6))",
          boxShadow: dragOver ? "inset 0 2px 0 var(--accent)" : undefined,
        }}
      >
        <TabFavicon url={tab.url} />
        {rename ? (
          <RenameField label={props.renameLabel} value={rename.text} onChange={rename.onChange} onSubmit={rename.onSubmit} onCancel={rename.onCancel} />
        ) : (
          <span className="min-w-0 flex-1 truncate text-[12px]" onDoubleClick={() => props.onStartRename(tab)}>
            {tab.title}
          </span>
        )}
        {!tab.pinned && !rename && (
          <button
            type="button"
            aria-label={`${props.closeLabel} ${tab.title}`}
            onClick={(e) => {
              e.stopPropagation();
              props.onClose(tab.id);
            }}
            className="flex h-[1.25rem] w-[1.25rem] shrink-0 items-center justify-center rounded-md border-0 bg-transparent p-0 text-inherit hover:bg-[var(--surface-hover)]"
            style={{ opacity: over ? 1 : 0, pointerEvents: over ? "auto" : "none" }}
          >
            <X size={11} />
          </button>
        )}
      </div>
    </motion.div>
  );
});
