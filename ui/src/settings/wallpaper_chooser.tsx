import { Image, Trash2 } from "lucide-react";
import { useRef, useState, type ChangeEvent } from "react";
import { useStore } from "zustand";
import { read_wallpaper } from "../newtab/newtab_page";
import { tab_store } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { wallpaper_refusal_text } from "../texts/wallpaper_refusal";

// Any file is kept as picked; one that is neither image nor video simply shows no wallpaper.
export function WallpaperChooser() {
  const t = useUiText();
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

  return (
    <div>
      <div className="flex flex-wrap items-center" style={{ gap: "0.75rem" }}>
        {wallpaper && (
          <div
            data-testid="wallpaper-preview"
            className="rounded-md"
            style={{
              width: 112,
              height: 72,
              border: "1px solid var(--border)",
              backgroundImage: `url(${JSON.stringify(wallpaper)})`,
              backgroundSize: "cover",
              backgroundPosition: "center",
            }}
          />
        )}
        <button
          type="button"
          className="lift flex cursor-pointer items-center rounded-full"
          style={{
            height: "2.25rem",
            padding: "0 1rem",
            gap: "0.5rem",
            fontSize: 12.5,
            border: "1px solid var(--border)",
            background: "var(--surface)",
            color: "var(--text)",
          }}
          onClick={() => picker.current?.click()}
        >
          <Image size={13} />
          {t(wallpaper ? "change_image" : "choose_image")}
        </button>
        {wallpaper && (
          <button
            type="button"
            className="flex cursor-pointer items-center"
            style={{ height: "2.25rem", padding: "0 0.5rem", gap: "0.375rem", fontSize: 12.5, color: "var(--text-dim)" }}
            onClick={() => {
              tab_store.getState().setWallpaper(null);
              setRefused(false);
            }}
          >
            <Trash2 size={12} />
            {t("remove")}
          </button>
        )}
        <input ref={picker} data-testid="settings-wallpaper-input" type="file" accept="image/*,video/*" hidden onChange={onPick} />
      </div>
      {refused && (
        <p role="alert" style={{ marginTop: "0.75rem", fontSize: 12.5, color: "var(--text-dim)" }}>
          {wallpaper_refusal_text(locale)}
        </p>
      )}
      <p style={{ marginTop: "0.75rem", fontSize: 11.5, color: "var(--text-dim)" }}>{t("wallpaper_note")}</p>
    </div>
  );
}
