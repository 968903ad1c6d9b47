import { Globe, Moon, Search, Shield, Sun, Wind, type LucideIcon } from "lucide-react";

// The overlay's texts stand in place as pairs: Russian when the interface language is "ru",
// English otherwise.
export interface TextPair {
  ru: string;
  en: string;
}

export const pick = (ru: boolean, pair: TextPair) => (ru ? pair.ru : pair.en);

export const LAST_STEP = 4;

export interface StepHeader {
  icon: LucideIcon | null;
  title: TextPair;
  subtitle: TextPair;
}

// Step 0 shows the logo in place of an icon.
export const onboarding_steps: readonly StepHeader[] = [
  {
    icon: null,
    title: { ru: "Добро пожаловать в Kiv.", en: "Welcome to Kiv." },
    subtitle: {
      ru: "Тихий браузер, построенный вокруг фокуса. Пара шагов — и он твой.",
      en: "A quiet browser built around focus. A few steps and it's yours.",
    },
  },
  {
    icon: Moon,
    title: { ru: "Тема", en: "Theme" },
    subtitle: { ru: "Всегда можно сменить в настройках", en: "You can change it anytime in settings" },
  },
  {
    icon: Search,
    title: { ru: "Поисковик", en: "Search engine" },
    subtitle: { ru: "Кто отвечает на запросы из адресной строки", en: "Who answers your address-bar queries" },
  },
  {
    icon: Shield,
    title: { ru: "Приватность", en: "Privacy" },
    subtitle: { ru: "Работает сразу, без расширений", en: "Works out of the box, no extensions" },
  },
  {
    icon: Globe,
    title: { ru: "Браузер по умолчанию", en: "Default browser" },
    subtitle: {
      ru: "Kiv зарегистрируется в Windows, останется выбрать его в настройках",
      en: "Kiv registers with Windows; pick it in the settings page that opens",
    },
  },
];

export const onboarding_languages = [
  { code: "ru", label: "Русский" },
  { code: "en", label: "English" },
] as const;

// No custom theme here: its colours are picked in the settings.
export const onboarding_themes: readonly { id: string; name: TextPair; icon: LucideIcon; preview: string }[] = [
  { id: "dark", name: { ru: "Тёмная", en: "Dark" }, icon: Moon, preview: "linear-gradient(135deg,#1a1916,#2a2520)" },
  { id: "light", name: { ru: "Светлая", en: "Light" }, icon: Sun, preview: "linear-gradient(135deg,#f6f1e8,#e8e1d2)" },
  {
    id: "glass",
    name: { ru: "Стекло", en: "Glass" },
    icon: Wind,
    preview: "linear-gradient(135deg,rgba(255,255,255,.3),rgba(255,255,255,.05))",
  },
];

export const onboarding_texts = {
  start: { ru: "Начать", en: "Start browsing" },
  set_up: { ru: "Настроить", en: "Set up" },
  next: { ru: "Далее", en: "Next" },
  skip: { ru: "Пропустить", en: "Skip" },
  adblock_title: { ru: "Блокировка рекламы и трекеров", en: "Block ads & trackers" },
  adblock_desc: {
    ru: "Скрывает рекламные блоки и не пускает на известные рекламные домены.",
    en: "Hides ad blocks and refuses navigation to known ad domains.",
  },
  make_default: { ru: "Сделать браузером по умолчанию", en: "Make default browser" },
  settings_opened: { ru: "Открыл настройки — выбери Kiv", en: "Settings opened — pick Kiv" },
} satisfies Record<string, TextPair>;

export function main_button_text(step: number): TextPair {
  if (step >= LAST_STEP) return onboarding_texts.start;
  return step === 0 ? onboarding_texts.set_up : onboarding_texts.next;
}
