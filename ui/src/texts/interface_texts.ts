import { en } from "./texts_en";
import { ru } from "./texts_ru";

export type { TextKey } from "./texts_en";

export const interface_texts: Record<string, Readonly<Record<string, string>>> = { en, ru };
