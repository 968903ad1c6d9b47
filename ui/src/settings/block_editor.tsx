import { useStore } from "zustand";
import { customize_store, styled_blocks, type BlockId, type BlockStyle } from "../theme/customize_store";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { ColorInput, SettingsChip, SettingsGroupLabel, SettingsSlider } from "./settings_controls";
import { pick_ru } from "./settings_tabs";

type SliderKey = { [K in keyof BlockStyle]: BlockStyle[K] extends number ? K : never }[keyof BlockStyle];
type ColorKey = { [K in keyof BlockStyle]: BlockStyle[K] extends string ? K : never }[keyof BlockStyle];

export type BlockStyleField =
  | { key: SliderKey; type: "slider"; min: number; max: number; suffix: string; label: string; labelRu: string }
  | { key: ColorKey; type: "color"; label: string; labelRu: string };

const slider = (key: SliderKey, min: number, max: number, suffix: string, label: string, labelRu: string): BlockStyleField => ({
  key,
  type: "slider",
  min,
  max,
  suffix,
  label,
  labelRu,
});
const color = (key: ColorKey, label: string, labelRu: string): BlockStyleField => ({ key, type: "color", label, labelRu });

export const block_style_fields: readonly BlockStyleField[] = [
  slider("blur", 0, 80, "px", "Blur", "Блюр"),
  slider("opacity", 0, 100, "%", "Background opacity", "Прозрачность фона"),
  slider("radius", 0, 40, "px", "Corner radius", "Скругление"),
  slider("saturation", 0, 200, "%", "Saturation", "Насыщенность"),
  slider("brightness", 0, 200, "%", "Brightness", "Яркость"),
  slider("contrast", 0, 200, "%", "Contrast", "Контраст"),
  slider("hueRotate", 0, 360, "°", "Hue", "Оттенок"),
  slider("grayscale", 0, 100, "%", "Grayscale", "Ч/Б"),
  slider("invert", 0, 100, "%", "Invert", "Инверсия"),
  slider("shadow", 0, 100, "%", "Shadow", "Тень"),
  slider("borderOpacity", 0, 100, "%", "Border", "Граница"),
  color("bgColor", "Background color", "Цвет фона"),
  color("textColor", "Text color", "Цвет текста"),
  color("accentColor", "Accent color", "Акцент"),
  color("borderColor", "Border color", "Цвет границы"),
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
          const label = pick_ru(locale, f.label, f.labelRu);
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
