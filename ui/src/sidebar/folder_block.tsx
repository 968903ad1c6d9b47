import { AnimatePresence, motion } from "framer-motion";
import { ChevronRight, Pin, Plus } from "lucide-react";
import { useState, type MouseEvent, type ReactNode } from "react";
import type { Folder } from "../tabs/tab_store";
import { RenameField } from "./rename_field";
import { tab_drop_handlers } from "./sidebar_groups";
import type { RenameProps } from "./tab_row";

export interface FolderBlockProps {
  folder: Folder;
  index: number;
  rename: RenameProps | null;
  addTabLabel: string;
  renameLabel: string;
  onToggle: () => void;
  onAddTab: () => void;
  onMenu: (e: MouseEvent) => void;
  onDropTab: (dragId: string) => void;
  children: ReactNode;
}

export function FolderBlock(props: FolderBlockProps) {
  const { folder, rename } = props;
  const [over, setOver] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  return (
    <motion.div
      initial={{ opacity: 0, x: -8 }}
      animate={{ opacity: 1, x: 0 }}
      transition={{ delay: 0.03 * props.index }}
      role="group"
      aria-label={folder.name}
      data-folder-id={folder.id}
      className="flex shrink-0 flex-col gap-[0.125rem]"
    >
      <div
        data-testid="folder-header"
        onMouseEnter={() => setOver(true)}
        onMouseLeave={() => setOver(false)}
        onContextMenu={props.onMenu}
        {...tab_drop_handlers(setDragOver, props.onDropTab)}
        className="flex h-[2rem] shrink-0 items-center gap-[0.25rem] rounded-md px-[0.5rem] text-[var(--text-dim)] transition-colors hover:bg-[var(--surface-hover)] hover:text-[var(--text)]"
        style={{ boxShadow: dragOver ? "inset 0 0 0 1px var(--accent)" : undefined }}
      >
        <button
          type="button"
          aria-expanded={folder.expanded}
          aria-label={folder.name}
          onClick={props.onToggle}
          className="flex h-[1rem] w-[1rem] shrink-0 items-center justify-center border-0 bg-transparent p-0 text-inherit"
        >
          <motion.span className="flex" animate={{ rotate: folder.expanded ? 90 : 0 }} transition={{ duration: 0.18 }}>
            <ChevronRight size={11} />
          </motion.span>
        </button>
        {folder.pinned && <Pin size={9} className="shrink-0 opacity-60" data-testid="folder-pin" />}
        {rename ? (
          <RenameField label={props.renameLabel} value={rename.text} onChange={rename.onChange} onSubmit={rename.onSubmit} onCancel={rename.onCancel} />
        ) : (
          <span className="min-w-0 flex-1 cursor-default truncate text-[12px]" onClick={props.onToggle}>
            {folder.name}
          </span>
        )}
        {!rename && (
          <motion.button
            type="button"
            aria-label={props.addTabLabel}
            data-tooltip={props.addTabLabel}
            onClick={props.onAddTab}
            animate={{ opacity: over ? 1 : 0 }}
            style={{ pointerEvents: over ? "auto" : "none" }}
            className="flex h-[1.25rem] w-[1.25rem] shrink-0 items-center justify-center rounded-md border-0 bg-transparent p-0 text-inherit hover:bg-[var(--surface-hover)]"
          >
            <Plus size={11} />
          </motion.button>
        )}
      </div>
      <AnimatePresence initial={false}>
        {folder.expanded && (
          <motion.div
            key="tabs"
            data-testid="folder-tabs"
            initial={{ height: 0 }}
            animate={{ height: "auto" }}
            exit={{ height: 0 }}
            transition={{ duration: 0.18 }}
            className="flex flex-col gap-[0.125rem] overflow-hidden pl-[0.75rem]"
          >
            <AnimatePresence initial={false}>{props.children}</AnimatePresence>
          </motion.div>
        )}
      </AnimatePresence>
    </motion.div>
  );
}
