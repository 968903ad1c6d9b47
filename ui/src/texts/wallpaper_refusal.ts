import { locale_store } from "./locale_store";
import { text_for } from "./ui_text";

// Shown by whatever screen sets the wallpaper when `setWallpaper` refuses a file too large to keep,
// in the interface language.
export function wallpaper_refusal_text(locale: string = locale_store.getState().locale): string {
  return text_for(locale, "wallpaper_too_large");
}
