import { Image, Trash2 } from "lucide-react";
import { useWallpaperPicker } from "../newtab/wallpaper_picker";
import { useUiText } from "../texts/ui_text";

export function WallpaperChooser() {
  const t = useUiText();
  const { wallpaper, picker, onPick, remove, refusal, choose } = useWallpaperPicker();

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
          onClick={choose}
        >
          <Image size={13} />
          {t(wallpaper ? "change_image" : "choose_image")}
        </button>
        {wallpaper && (
          <button
            type="button"
            className="flex cursor-pointer items-center"
            style={{ height: "2.25rem", padding: "0 0.5rem", gap: "0.375rem", fontSize: 12.5, color: "var(--text-dim)" }}
            onClick={remove}
          >
            <Trash2 size={12} />
            {t("remove")}
          </button>
        )}
        <input ref={picker} data-testid="settings-wallpaper-input" type="file" accept="image/*,video/*" hidden onChange={onPick} />
      </div>
      {refusal && (
        <p role="alert" style={{ marginTop: "0.75rem", fontSize: 12.5, color: "var(--text-dim)" }}>
          {refusal}
        </p>
      )}
      <p style={{ marginTop: "0.75rem", fontSize: 11.5, color: "var(--text-dim)" }}>{t("wallpaper_note")}</p>
    </div>
  );
}
