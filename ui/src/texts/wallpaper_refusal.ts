import { locale_store } from "./locale_store";

// Shown by whatever screen sets the wallpaper when `setWallpaper` refuses a file too large to keep;
// a fixed pair outside the dictionaries, chosen by the interface language.
const refusal: Record<string, string> = {
  en: "This wallpaper is too large to keep. Choose a smaller image or video.",
  ru: "Эти обои слишком большие, их не сохранить. Выбери файл поменьше.",
};

export function wallpaper_refusal_text(locale: string = locale_store.getState().locale): string {
  return Object.hasOwn(refusal, locale) ? refusal[locale] : refusal.en;
}
