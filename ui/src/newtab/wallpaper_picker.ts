import { useRef, useState, type ChangeEvent } from "react";
import { useStore } from "zustand";
import { tab_store } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { wallpaper_refusal_text } from "../texts/wallpaper_refusal";

// Reads the picked file whole; a file that fails to read leaves the wallpaper as it was.
export function read_wallpaper(file: File, apply: (dataUrl: string) => void) {
  const reader = new FileReader();
  reader.onload = () => {
    if (typeof reader.result === "string") apply(reader.result);
  };
  reader.onerror = () => console.warn("[Kiv] wallpaper file could not be read");
  reader.readAsDataURL(file);
}

// Every screen that sets the wallpaper picks, removes and refuses the same way. Any file is kept as
// picked; one that is neither image nor video simply shows no wallpaper.
export function useWallpaperPicker() {
  const wallpaper = useStore(tab_store, (s) => s.wallpaper);
  const locale = useStore(locale_store, (s) => s.locale);
  const picker = useRef<HTMLInputElement>(null);
  // Local storage can refuse a file too large to keep; the old wallpaper then stays and the user is told.
  const [refused, setRefused] = useState(false);

  const onPick = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Cleared so that the same file can be picked again after a removal.
    e.target.value = "";
    if (file) read_wallpaper(file, (url) => setRefused(!tab_store.getState().setWallpaper(url)));
  };
  const remove = () => {
    tab_store.getState().setWallpaper(null);
    setRefused(false);
  };
  const refusal = refused ? wallpaper_refusal_text(locale) : null;
  return { wallpaper, picker, onPick, remove, refusal, choose: () => picker.current?.click() };
}
