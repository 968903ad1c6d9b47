export type SettingsTabId = "general" | "appearance" | "privacy" | "translation" | "search" | "ai" | "system";

export interface SettingsTab {
  id: SettingsTabId;
  label: string;
  labelRu: string;
}

// In the order of the tab row; the page opens on the appearance tab.
export const settings_tabs: readonly SettingsTab[] = [
  { id: "general", label: "General", labelRu: "Общее" },
  { id: "appearance", label: "Appearance", labelRu: "Внешний вид" },
  { id: "privacy", label: "Privacy", labelRu: "Приватность" },
  { id: "translation", label: "Translation", labelRu: "Перевод" },
  { id: "search", label: "Search", labelRu: "Поиск" },
  { id: "ai", label: "Kiv AI", labelRu: "Kiv AI" },
  { id: "system", label: "System", labelRu: "Система" },
];

export const FIRST_SETTINGS_TAB: SettingsTabId = "appearance";

// Labels in pairs outside the dictionaries pick Russian only for "ru", English for every other language.
export function pick_ru<T>(locale: string, en: T, ru: T): T {
  return locale === "ru" ? ru : en;
}
