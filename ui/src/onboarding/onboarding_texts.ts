import { Globe, Moon, Search, Shield, Sun, Wind, type LucideIcon } from "lucide-react";
import type { TextKey } from "../texts/interface_texts";
import { text_in } from "../texts/ui_text";

// The overlay's texts: Russian when the interface language is "ru", English otherwise.
export const pick = (ru: boolean, key: TextKey) => text_in(ru, key);

export const LAST_STEP = 4;

export interface StepHeader {
  icon: LucideIcon | null;
  title: TextKey;
  subtitle: TextKey;
}

// Step 0 shows the logo in place of an icon.
export const onboarding_steps: readonly StepHeader[] = [
  {
    icon: null,
    title: "onboarding_welcome",
    subtitle: "onboarding_welcome_sub",
  },
  {
    icon: Moon,
    title: "onboarding_theme",
    subtitle: "onboarding_theme_sub",
  },
  {
    icon: Search,
    title: "onboarding_search",
    subtitle: "onboarding_search_sub",
  },
  {
    icon: Shield,
    title: "onboarding_privacy",
    subtitle: "onboarding_privacy_sub",
  },
  {
    icon: Globe,
    title: "onboarding_default",
    subtitle: "onboarding_default_sub",
  },
];

export const onboarding_languages = [
  { code: "ru", label: "Русский" },
  { code: "en", label: "English" },
] as const;

// No custom theme here: its colours are picked in the settings.
export const onboarding_themes: readonly { id: string; name: TextKey; icon: LucideIcon; preview: string }[] = [
  { id: "dark", name: "onboarding_theme_dark", icon: Moon, preview: "linear-gradient(135deg,#1a1916,#2a2520)" },
  { id: "light", name: "onboarding_theme_light", icon: Sun, preview: "linear-gradient(135deg,#f6f1e8,#e8e1d2)" },
  {
    id: "glass",
    name: "onboarding_theme_glass",
    icon: Wind,
    preview: "linear-gradient(135deg,rgba(255,255,255,.3),rgba(255,255,255,.05))",
  },
];

export const onboarding_texts = {
  start: "onboarding_start",
  set_up: "onboarding_set_up",
  next: "onboarding_next",
  skip: "onboarding_skip",
  adblock_title: "onboarding_adblock_title",
  adblock_desc: "onboarding_adblock_desc",
  make_default: "onboarding_make_default",
  settings_opened: "onboarding_settings_opened",
} as const satisfies Record<string, TextKey>;

export function main_button_text(step: number): TextKey {
  if (step >= LAST_STEP) return onboarding_texts.start;
  return step === 0 ? onboarding_texts.set_up : onboarding_texts.next;
}
