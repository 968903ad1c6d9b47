import { en, type TextKey } from "./texts_en";
import { ru } from "./texts_ru";

export type { TextKey } from "./texts_en";

// Both dictionaries are typed by the English keys: a key missing from one, or one extra, is a
// type error.
export const interface_texts: { readonly en: Readonly<Record<TextKey, string>>; readonly ru: Readonly<Record<TextKey, string>> } = {
  en,
  ru,
};
