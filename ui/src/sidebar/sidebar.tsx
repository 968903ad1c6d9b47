import { AnimatePresence, motion } from "framer-motion";
import { FolderPlus, PanelLeft, Plus, Settings, Sparkles } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import { SETTINGS_URL, tab_store, type Tab } from "../tabs/tab_store";
import { ui_store } from "../shared/ui_store";
import { useUiText } from "../texts/ui_text";
import { ContextMenu } from "./context_menu";
import { FolderBlock } from "./folder_block";
import { folder_menu, tab_menu } from "./sidebar_menus";
import { sidebar_groups } from "./sidebar_groups";
import { TabFavicon } from "./tab_favicon";
import { TabRow, type RenameProps } from "./tab_row";
import { RenameField } from "./rename_field";
import { focus_active_tab } from "../commands/command_dispatcher";

function new_tab_command() {
  tab_store.getState().addTab();
  focus_active_tab();
}

type OpenMenu = { kind: "tab"; tabId: string; x: number; y: number } | { kind: "folder"; folderId: string; x: number; y: number };
type Editing = { id: string; text: string } | null;

export interface SidebarProps {
  hidden: boolean;
  onToggleAI: () => void;
}

function HeaderButton({ tooltip, onClick, children }: { tooltip: string; onClick: () => void; children: ReactNode }) {
  return (
    <motion.button
      type="button"
      aria-label={tooltip}
      data-tooltip={tooltip}
      onClick={onClick}
      whileTap={{ scale: 0.9 }}
      className="flex h-[2rem] w-[2rem] shrink-0 items-center justify-center rounded-lg border-0 bg-transparent p-0 text-[var(--text-dim)] transition-colors hover:bg-[var(--surface-hover)] hover:text-[var(--text)]"
    >
      {children}
    </motion.button>
  );
}

// The same for every row and every render.
const activateTab = (id: string) => tab_store.getState().setActive(id);
const closeTab = (id: string) => tab_store.getState().closeTab(id);
const reorderTabs = (dragId: string, onto: string) => tab_store.getState().reorderTabs(dragId, onto);

// Submits an edit: blanks alone keep what was there.
function trimmed(text: string): string | null {
  const t = text.trim();
  return t === "" ? null : t;
}

export function Sidebar({ hidden, onToggleAI }: SidebarProps) {
  const t = useUiText();
  const tabs = useStore(tab_store, (s) => s.tabs);
  const folders = useStore(tab_store, (s) => s.folders);
  const activeId = useStore(tab_store, (s) => s.activeId);
  const groups = useMemo(() => sidebar_groups(tabs, folders), [tabs, folders]);

  const [newFolder, setNewFolder] = useState<string | null>(null);
  const newFolderOpen = useRef(false);
  const showNewFolder = () => {
    newFolderOpen.current = true;
    setNewFolder("");
  };
  const [folderEdit, setFolderEdit] = useState<Editing>(null);
  const [tabEdit, setTabEdit] = useState<Editing>(null);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);

  const store = tab_store.getState();

  const startTabRename = useCallback((tab: Tab) => setTabEdit({ id: tab.id, text: tab.title }), []);
  const tabRename = (tab: Tab): RenameProps | null =>
    tabEdit?.id === tab.id
      ? {
          text: tabEdit.text,
          onChange: (text) => setTabEdit({ id: tab.id, text }),
          onSubmit: () => {
            const title = trimmed(tabEdit.text);
            if (title !== null) tab_store.getState().updateTab(tab.id, { title });
            setTabEdit(null);
          },
          onCancel: () => setTabEdit(null),
        }
      : null;

  const openMenu = useCallback((e: MouseEvent, target: { kind: "tab"; tabId: string } | { kind: "folder"; folderId: string }) => {
    // Prevented here, so neither the page's menu nor the interface's own opens over this one.
    e.preventDefault();
    e.stopPropagation();
    setMenu({ ...target, x: e.clientX, y: e.clientY });
  }, []);
  const openTabMenu = useCallback((e: MouseEvent, tabId: string) => openMenu(e, { kind: "tab", tabId }), [openMenu]);

  const row = (tab: Tab) => (
    <TabRow
      key={tab.id}
      nested={tab.folderId !== null && groups.folderTabs.has(tab.folderId)}
      tab={tab}
      active={tab.id === activeId}
      rename={tabRename(tab)}
      closeLabel={t("close")}
      renameLabel={t("rename")}
      onActivate={activateTab}
      onClose={closeTab}
      onMenu={openTabMenu}
      onStartRename={startTabRename}
      onDropTab={reorderTabs}
    />
  );

  const submitNewFolder = useCallback(() => {
    // Enter hides the field, and a blur may follow as it goes: only the first submit counts.
    if (!newFolderOpen.current) return;
    newFolderOpen.current = false;
    const name = trimmed(newFolder ?? "");
    if (name !== null) tab_store.getState().addFolder(name);
    setNewFolder(null);
  }, [newFolder]);
  // A click into a page takes the focus to that page's own web view: the field loses it as well,
  // though the engine reports that only as the window's blur.
  useEffect(() => {
    if (newFolder === null) return;
    window.addEventListener("blur", submitNewFolder);
    return () => window.removeEventListener("blur", submitNewFolder);
  }, [newFolder, submitNewFolder]);

  let menuItems = null;
  if (menu?.kind === "tab") {
    const tab = tabs.find((x) => x.id === menu.tabId);
    if (tab) menuItems = tab_menu(tab, folders, store, t, () => startTabRename(tab));
  } else if (menu?.kind === "folder") {
    const folder = folders.find((x) => x.id === menu.folderId);
    if (folder) menuItems = folder_menu(folder, store, t, () => setFolderEdit({ id: folder.id, text: folder.name }));
  }
  // A tile shows no title, so its rename field opens beneath the tiles.
  const renamingTile = groups.tiles.find((x) => x.id === tabEdit?.id);

  return (
    <aside
      aria-label={t("space")}
      aria-hidden={hidden || undefined}
      // Out of the keyboard's reach too while it takes no room.
      inert={hidden}
      data-testid="sidebar"
      data-kiv-drop="sidebar"
      className="chrome sec-sidebar flex h-full shrink-0 flex-col overflow-hidden border-0 border-r border-solid border-[var(--border)]"
      style={{
        width: hidden ? 0 : "var(--sidebar-width, 230px)",
        opacity: hidden ? 0 : 1,
        pointerEvents: hidden ? "none" : undefined,
        transition: "width 0.26s cubic-bezier(0.16,1,0.3,1), opacity 0.2s ease",
      }}
    >
      <div className="flex shrink-0 items-center gap-[0.25rem] px-[0.75rem] pb-[0.5rem] pt-[0.375rem]">
        <span className="flex-1 truncate text-[10px] uppercase tracking-[0.18em] text-[var(--text-dim)] opacity-80">{t("space")}</span>
        <HeaderButton tooltip={t("new_folder")} onClick={showNewFolder}>
          <FolderPlus size={17} strokeWidth={1.8} />
        </HeaderButton>
        <HeaderButton tooltip={t("toggle_sidebar")} onClick={() => ui_store.getState().toggleSidebar()}>
          <PanelLeft size={17} strokeWidth={1.8} />
        </HeaderButton>
      </div>

      <div role="tablist" aria-orientation="vertical" className="flex min-h-0 flex-1 flex-col gap-[0.125rem] overflow-y-auto overflow-x-hidden px-[0.5rem]">
        {groups.tiles.length > 0 && (
          <div data-testid="tiles" className="mb-[0.25rem] grid shrink-0 grid-cols-3 gap-[0.25rem] rounded-lg bg-[var(--surface)] p-[0.25rem]">
            {groups.tiles.map((tab) => (
              <motion.button
                key={tab.id}
                layout
                type="button"
                role="tab"
                aria-selected={tab.id === activeId}
                aria-label={tab.title}
                data-tab-id={tab.id}
                data-tooltip={tab.title}
                whileHover={{ scale: 1.05 }}
                whileTap={{ scale: 0.95 }}
                onClick={() => tab_store.getState().setActive(tab.id)}
                onContextMenu={(e) => openMenu(e, { kind: "tab", tabId: tab.id })}
                className={
                  "flex h-[2.5rem] items-center justify-center rounded-md border-0 p-0 transition-colors " +
                  (tab.id === activeId ? "bg-[var(--surface-active)]" : "bg-transparent hover:bg-[var(--surface-hover)]")
                }
              >
                <TabFavicon url={tab.url} size={15} />
              </motion.button>
            ))}
            {renamingTile && (
              <div className="col-span-3 flex px-[0.5rem] py-[0.25rem]">
                <RenameFieldFor r={tabRename(renamingTile)!} label={t("rename")} />
              </div>
            )}
          </div>
        )}

        {newFolder !== null && (
          <motion.input
            key="new-folder"
            autoFocus
            initial={{ height: 0 }}
            animate={{ height: 32 }}
            aria-label={t("folder_placeholder")}
            placeholder={t("folder_placeholder")}
            value={newFolder}
            onChange={(e) => setNewFolder(e.target.value)}
            onKeyDown={(e) => {
              e.stopPropagation();
              if (e.key === "Enter") submitNewFolder();
              else if (e.key === "Escape") {
                newFolderOpen.current = false;
                setNewFolder(null);
              }
            }}
            onBlur={submitNewFolder}
            className="mb-[0.25rem] shrink-0 rounded-md border-0 bg-[var(--surface)] px-[0.75rem] text-[12px] text-[var(--text)] outline-none"
          />
        )}

        {groups.folders.map((folder, index) => (
          <FolderBlock
            key={folder.id}
            folder={folder}
            index={index}
            addTabLabel={t("add_tab")}
            renameLabel={t("rename")}
            rename={
              folderEdit?.id === folder.id
                ? {
                    text: folderEdit.text,
                    onChange: (text) => setFolderEdit({ id: folder.id, text }),
                    onSubmit: () => {
                      const name = trimmed(folderEdit.text);
                      if (name !== null) tab_store.getState().renameFolder(folder.id, name);
                      setFolderEdit(null);
                    },
                    onCancel: () => setFolderEdit(null),
                  }
                : null
            }
            onToggle={() => tab_store.getState().toggleFolder(folder.id)}
            onAddTab={() => tab_store.getState().addTab(undefined, folder.id)}
            onMenu={(e) => openMenu(e, { kind: "folder", folderId: folder.id })}
            onDropTab={(dragId) => tab_store.getState().moveTabToFolder(dragId, folder.id)}
          >
            {(groups.folderTabs.get(folder.id) ?? []).map(row)}
          </FolderBlock>
        ))}

        <AnimatePresence initial={false}>{groups.loose.map(row)}</AnimatePresence>

        <motion.button
          type="button"
          whileHover={{ x: 2 }}
          // As Ctrl+T: the new tab's address field takes the keyboard.
          onClick={() => new_tab_command()}
          className="mt-[0.25rem] flex h-[2rem] shrink-0 items-center gap-[0.5rem] border-0 bg-transparent px-[0.75rem] text-[12px] text-[var(--text-dim)]"
        >
          <Plus size={13} />
          <span>{t("new_tab")}</span>
        </motion.button>
      </div>

      <div className="flex shrink-0 gap-[0.25rem] border-0 border-t border-solid border-[var(--border)] p-[0.5rem]">
        <motion.button
          type="button"
          whileHover={{ y: -1 }}
          onClick={onToggleAI}
          className="flex h-[2rem] flex-1 items-center justify-center gap-[0.375rem] rounded-lg border-0 bg-[var(--surface)] text-[11px] text-[var(--text)] hover:bg-[var(--surface-hover)]"
        >
          <Sparkles size={12} />
          <span>{t("ai")}</span>
        </motion.button>
        <motion.button
          type="button"
          aria-label={t("settings")}
          data-tooltip={t("settings")}
          whileTap={{ scale: 0.92, rotate: 60 }}
          onClick={() => tab_store.getState().openOrFocus(SETTINGS_URL)}
          className="flex h-[2rem] w-[2rem] shrink-0 items-center justify-center rounded-lg border-0 bg-transparent p-0 text-[var(--text-dim)] hover:bg-[var(--surface-hover)] hover:text-[var(--text)]"
        >
          <Settings size={13} />
        </motion.button>
      </div>

      {menu && menuItems && <ContextMenu x={menu.x} y={menu.y} items={menuItems} onClose={closeMenu} />}
    </aside>
  );
}

function RenameFieldFor({ r, label }: { r: RenameProps; label: string }) {
  return <RenameField label={label} value={r.text} onChange={r.onChange} onSubmit={r.onSubmit} onCancel={r.onCancel} />;
}
