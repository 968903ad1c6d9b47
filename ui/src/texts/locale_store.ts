import { persisted_store } from "../shared/persisted_store";
import { is_boolean, is_string } from "../shared/shape";

export interface LocaleState {
  locale: string;
  autoTranslate: boolean;
  translateTo: string;
  setLocale(code: string): void;
  setAutoTranslate(on: boolean): void;
  setTranslateTo(code: string): void;
}

// The primary subtag of the system language ("en-US" gives "en"); Russian without any tag.
export function default_translate_to(tag: string | undefined): string {
  const primary = (tag ?? "").split("-")[0];
  return primary === "" ? "ru" : primary;
}

function system_language(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

export function create_locale_store(language: () => string | undefined = system_language) {
  return persisted_store<LocaleState>(
    (set) => ({
      locale: "en",
      autoTranslate: false,
      translateTo: default_translate_to(language()),
      setLocale: (locale) => set({ locale }),
      setAutoTranslate: (autoTranslate) => set({ autoTranslate }),
      setTranslateTo: (translateTo) => set({ translateTo }),
    }),
    { key: "kiv-locale", shape: { locale: is_string, autoTranslate: is_boolean, translateTo: is_string } },
  );
}

export const locale_store = create_locale_store();
