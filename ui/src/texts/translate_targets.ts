export interface LangOpt {
  code: string;
  label: string;
}

export const translate_targets: readonly LangOpt[] = [
  { code: "ru", label: "Русский" },
  { code: "en", label: "English" },
  { code: "es", label: "Español" },
  { code: "de", label: "Deutsch" },
  { code: "fr", label: "Français" },
  { code: "uk", label: "Українська" },
  { code: "pl", label: "Polski" },
  { code: "zh-CN", label: "中文" },
  { code: "ja", label: "日本語" },
];
