import type { DragEvent } from "react";
import type { Folder, Tab } from "../tabs/tab_store";

export interface SidebarGroups {
  tiles: Tab[];
  folders: Folder[];
  folderTabs: Map<string, Tab[]>;
  loose: Tab[];
}

// Derived on every draw, so the sidebar never holds a copy of the tab model that could go stale.
export function sidebar_groups(tabs: Tab[], folders: Folder[]): SidebarGroups {
  const folderTabs = new Map<string, Tab[]>(folders.map((f) => [f.id, []]));
  const tiles: Tab[] = [];
  const loose: Tab[] = [];
  for (const tab of tabs) {
    const inFolder = tab.folderId !== null ? folderTabs.get(tab.folderId) : undefined;
    if (inFolder) inFolder.push(tab);
    // A tab whose folder is gone is shown as though it had none, rather than vanishing.
    else if (tab.pinned) tiles.push(tab);
    else loose.push(tab);
  }
  return {
    tiles,
    folders: [...folders.filter((f) => f.pinned), ...folders.filter((f) => !f.pinned)],
    folderTabs,
    loose,
  };
}

export const TAB_DRAG_TYPE = "application/kiv-tab";

export function carries_tab(data: DataTransfer | null): boolean {
  return !!data && Array.from(data.types ?? []).includes(TAB_DRAG_TYPE);
}

// Rows and folders take a dragged tab the same way: only drags that carry one, shown while over.
export function tab_drop_handlers(setDragOver: (over: boolean) => void, onDropTab: (id: string) => void) {
  return {
    onDragOver: (e: DragEvent) => {
      if (!carries_tab(e.dataTransfer)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "move";
      setDragOver(true);
    },
    onDragLeave: () => setDragOver(false),
    onDrop: (e: DragEvent) => {
      setDragOver(false);
      const id = e.dataTransfer.getData(TAB_DRAG_TYPE);
      if (!id) return;
      e.preventDefault();
      onDropTab(id);
    },
  };
}
