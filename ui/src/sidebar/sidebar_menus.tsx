import { Copy, PenLine, Pin, PinOff, Plus, Trash2, X } from "lucide-react";
import type { Folder, Tab, TabState } from "../tabs/tab_store";
import type { MenuItem } from "./context_menu";
import type { TextKey } from "../texts/interface_texts";

type Text = (key: TextKey) => string;
type Store = Pick<
  TabState,
  "toggleTabPin" | "duplicateTab" | "moveTabToFolder" | "closeOthers" | "closeTab" | "addTab" | "toggleFolderPin" | "deleteFolder"
>;

const icon = { size: 13 } as const;

export function tab_menu(tab: Tab, folders: Folder[], store: Store, t: Text, startRename: () => void): MenuItem[] {
  const items: MenuItem[] = [
    {
      type: "item",
      label: t(tab.pinned ? "unpin_tab" : "pin_tab"),
      icon: tab.pinned ? <PinOff {...icon} /> : <Pin {...icon} />,
      onClick: () => store.toggleTabPin(tab.id),
    },
    { type: "item", label: t("duplicate"), icon: <Copy {...icon} />, onClick: () => store.duplicateTab(tab.id) },
    { type: "item", label: t("rename"), icon: <PenLine {...icon} />, onClick: startRename },
  ];
  if (folders.length > 0) {
    items.push({
      type: "submenu",
      label: t("move_to"),
      items: [
        { type: "item", label: t("no_folder"), onClick: () => store.moveTabToFolder(tab.id, null) },
        ...folders.map<MenuItem>((f) => ({ type: "item", label: f.name, onClick: () => store.moveTabToFolder(tab.id, f.id) })),
      ],
    });
  }
  items.push(
    { type: "separator" },
    { type: "item", label: t("close_others"), onClick: () => store.closeOthers(tab.id) },
    tab.pinned
      ? {
          type: "item",
          label: t("close_anyway"),
          danger: true,
          icon: <X {...icon} />,
          // The store keeps pinned tabs open, so this item does what its text says: unpin, then close.
          onClick: () => {
            store.toggleTabPin(tab.id);
            store.closeTab(tab.id);
          },
        }
      : { type: "item", label: t("close"), danger: true, icon: <X {...icon} />, onClick: () => store.closeTab(tab.id) },
  );
  return items;
}

export function folder_menu(folder: Folder, store: Store, t: Text, startRename: () => void): MenuItem[] {
  return [
    { type: "item", label: t("add_tab_here"), icon: <Plus {...icon} />, onClick: () => store.addTab(undefined, folder.id) },
    {
      type: "item",
      label: t(folder.pinned ? "unpin_folder" : "pin_folder"),
      icon: folder.pinned ? <PinOff {...icon} /> : <Pin {...icon} />,
      onClick: () => store.toggleFolderPin(folder.id),
    },
    { type: "item", label: t("rename"), icon: <PenLine {...icon} />, onClick: startRename },
    { type: "separator" },
    { type: "item", label: t("delete_folder"), danger: true, icon: <Trash2 {...icon} />, onClick: () => store.deleteFolder(folder.id) },
  ];
}
