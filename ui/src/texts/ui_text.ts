import { useCallback } from "react";
import { useStore } from "zustand";
import { interface_texts, type TextKey } from "./interface_texts";
import { locale_store } from "./locale_store";

// The current language's text, else the English one, else the key itself. Own properties only, so
// a key such as "constructor" never reaches the dictionaries' prototype (the key may come from a
// stored record or a test, where its type promises nothing).
export function text_for(locale: string, key: TextKey): string {
  const dicts: Readonly<Record<string, Readonly<Record<string, string>>>> = interface_texts;
  const dict = Object.hasOwn(dicts, locale) ? dicts[locale] : undefined;
  if (dict && Object.hasOwn(dict, key)) return dict[key];
  if (Object.hasOwn(interface_texts.en, key)) return interface_texts.en[key];
  return key;
}

// Lookup outside components, in the language of the moment.
export function ui_text(key: TextKey): string {
  return text_for(locale_store.getState().locale, key);
}

// Lookup inside components: the component draws again when the language changes.
export function useUiText(): (key: TextKey) => string {
  const locale = useStore(locale_store, (s) => s.locale);
  return useCallback((key: TextKey) => text_for(locale, key), [locale]);
}

// Lookup for the screens that are told the language as a yes/no: Russian, else English.
export function text_in(ru: boolean, key: TextKey): string {
  return text_for(ru ? "ru" : "en", key);
}

// A text with its {name} places filled in; a place without a value stays as written.
export function fill(text: string, values: Readonly<Record<string, string | number>>): string {
  return text.replace(/\{(\w+)\}/g, (place, name: string) => (Object.hasOwn(values, name) ? String(values[name]) : place));
}
