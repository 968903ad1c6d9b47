import { useStore } from "zustand";
import { customize_store, styled_blocks, type BlockId, type BlockStyle } from "../theme/customize_store";
import { locale_store } from "../texts/locale_store";
import type { TextKey } from "../texts/interface_texts";
import { useUiText } from "../texts/ui_text";
import { ColorInput, SettingsChip, SettingsGroupLabel, SettingsSlider } from "./settings_controls";
import { pick_ru } from "./settings_tabs";

type SliderKey = { [K in keyof BlockStyle]: BlockStyle[K] extends number ? K : never }[keyof BlockStyle];
type ColorKey = { [K in keyof BlockStyle]: BlockStyle[K] extends string ? K : never }[keyof BlockStyle];

export type BlockStyleField =
  | { key: SliderKey; type: "slider"; min: number; max: number; suffix: string; label: TextKey }
  | { key: ColorKey; type: "color"; label: TextKey };

const slider = (key: SliderKey, min: number, max: number, suffix: string, label: TextKey): BlockStyleField => ({
  key,
  type: "slider",
  min,
  max,
  suffix,
  label,
});
const color = (key: ColorKey, label: TextKey): BlockStyleField => ({ key, type: "color", label });

export const block_style_fields: readonly BlockStyleField[] = [
  slider("blur", 0, 80, "px", "block_blur"),
  slider("opacity", 0, 100, "%", "block_opacity"),
  slider("radius", 0, 40, "px", "block_radius"),
  slider("saturation", 0, 200, "%", "block_saturation"),
  slider("brightness", 0, 200, "%", "block_brightness"),
  slider("contrast", 0, 200, "%", "block_contrast"),
  slider("hueRotate", 0, 360, "°", "block_hue_rotate"),
  slider("grayscale", 0, 100, "%", "block_grayscale"),
  slider("invert", 0, 100, "%", "block_invert"),
  slider("shadow", 0, 100, "%", "block_shadow"),
  slider("borderOpacity", 0, 100, "%", "block_border_opacity"),
  color("bgColor", "block_bg_color"),
  color("textColor", "block_text_color"),
  color("accentColor", "block_accent_color"),
  color("borderColor", "block_border_color"),
];

// An empty colour means "the theme's own"; the picker needs some colour to show meanwhile.
export const EMPTY_BLOCK_COLOR = "#181614";

// Which block is shown belongs to the settings page, so it survives switching the page's tabs.
export function BlockEditor({ accent, block, onBlock }: { accent: string; block: BlockId; onBlock: (id: BlockId) => void }) {
  const t = useUiText();
  const locale = useStore(locale_store, (s) => s.locale);
  const style = useStore(customize_store, (s) => s.sections[block]);
  const setSection = (patch: Partial<BlockStyle>) => customize_store.getState().setSection(block, patch);

  return (
    <div data-testid="block-editor" style={{ borderTop: "1px solid var(--border)", paddingTop: "0.5rem" }}>
      <SettingsGroupLabel text={t("per_block")} />
      <div className="flex flex-wrap" style={{ gap: "0.5rem", marginBottom: "1rem" }}>
        {styled_blocks.map((b) => (
          <SettingsChip key={b.id} data-testid={`block-pill-${b.id}`} selected={b.id === block} accent={accent} onClick={() => onBlock(b.id)}>
            {pick_ru(locale, b.label, b.labelRu)}
          </SettingsChip>
        ))}
      </div>
      <div className="flex flex-col" style={{ gap: "1rem" }}>
        {block_style_fields.map((f) => {
          const label = t(f.label);
          if (f.type === "slider") {
            return (
              <SettingsSlider
                key={f.key}
                label={label}
                value={style[f.key]}
                min={f.min}
                max={f.max}
                unit={f.suffix}
                accent={accent}
                onChange={(v) => setSection({ [f.key]: v })}
              />
            );
          }
          const value = style[f.key];
          return (
            <div key={f.key} className="flex items-center justify-between" style={{ gap: "0.75rem" }}>
              <span style={{ fontSize: 12.5, color: "var(--text)" }}>{label}</span>
              <span className="flex items-center" style={{ gap: "0.5rem" }}>
                <ColorInput value={value || EMPTY_BLOCK_COLOR} size="2rem" label={label} onChange={(v) => setSection({ [f.key]: v })} />
                {value && (
                  <button
                    type="button"
                    aria-label={`${label} ✕`}
                    className="cursor-pointer rounded-full"
                    style={{ fontSize: 11, height: "1.75rem", padding: "0 0.5rem", border: "1px solid var(--border)", color: "var(--text-dim)" }}
                    onClick={() => setSection({ [f.key]: "" })}
                  >
                    ✕
                  </button>
                )}
              </span>
            </div>
          );
        })}
      </div>
    </div>
  );
}
