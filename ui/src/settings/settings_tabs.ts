import type { TextKey } from "../texts/interface_texts";

export type SettingsTabId = "general" | "appearance" | "privacy" | "translation" | "search" | "ai" | "system";

export interface SettingsTab {
  id: SettingsTabId;
  label: TextKey;
}

// In the order of the tab row; the page opens on the appearance tab.
export const settings_tabs: readonly SettingsTab[] = [
  { id: "general", label: "settings_tab_general" },
  { id: "appearance", label: "settings_tab_appearance" },
  { id: "privacy", label: "settings_tab_privacy" },
  { id: "translation", label: "settings_tab_translation" },
  { id: "search", label: "settings_tab_search" },
  { id: "ai", label: "settings_tab_ai" },
  { id: "system", label: "settings_tab_system" },
];

export const FIRST_SETTINGS_TAB: SettingsTabId = "appearance";

// Labels in pairs outside the dictionaries pick Russian only for "ru", English for every other language.
export function pick_ru<T>(locale: string, en: T, ru: T): T {
  return locale === "ru" ? ru : en;
}
