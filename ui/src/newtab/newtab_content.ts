// What the start page lists. The changelog items are shown as written, in every interface language.
export const newtab_features = [
  { title: "f_folders_title", desc: "f_folders_desc" },
  { title: "f_themes_title", desc: "f_themes_desc" },
  { title: "f_privacy_title", desc: "f_privacy_desc" },
  { title: "f_quiet_title", desc: "f_quiet_desc" },
] as const;

export const newtab_changelog = [
  {
    version: "0.3.0",
    date: "today",
    items: [
      "Поиск с подсказками от поисковика",
      "Закладки",
      "История",
      "Командная палитра Ctrl+K",
      "Реальный ИИ (Groq, OpenAI, Anthropic, OpenRouter)",
    ],
  },
  { version: "0.2.0", date: "earlier", items: ["Русский язык", "Контекстное меню для вкладок"] },
  { version: "0.1.0", date: "earlier", items: ["Папки", "Закрепление вкладок", "Темы и обои"] },
] as const;

export const newtab_glows = [
  { size: 280, left: "8%", top: "15%", delay: 0 },
  { size: 200, left: "78%", top: "55%", delay: 1.2 },
  { size: 160, left: "62%", top: "8%", delay: 2 },
] as const;

export const DEMO_REPLAY_MS = 9000;
