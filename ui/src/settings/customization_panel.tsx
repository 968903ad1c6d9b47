import type { ReactNode } from "react";
import { useStore } from "zustand";
import { customize_store, type BlockId, type CustomizeSettings } from "../theme/customize_store";
import { ui_fonts } from "../theme/ui_fonts";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { BlockEditor } from "./block_editor";
import { ColorInput, SettingsCard, SettingsChip, SettingsGroupLabel, SettingsSlider, SettingsSwitch } from "./settings_controls";
import type { TextKey } from "../texts/interface_texts";

type NumberSetting = { [K in keyof CustomizeSettings]: CustomizeSettings[K] extends number ? K : never }[keyof CustomizeSettings];

interface CustomizeSlider {
  label: TextKey;
  setting: NumberSetting;
  min: number;
  max: number;
  unit: string;
  // Between the stored value and the slider's, where they differ (opacity is stored as a fraction).
  shown?: (stored: number) => number;
  stored?: (shown: number) => number;
}

export const customize_sliders: readonly CustomizeSlider[] = [
  { label: "glass_blur", setting: "glassBlur", min: 0, max: 80, unit: "px" },
  {
    label: "glass_opacity",
    setting: "glassOpacity",
    min: 10,
    max: 95,
    unit: "%",
    shown: (v) => Math.round(v * 100),
    stored: (v) => v / 100,
  },
  { label: "corner_radius", setting: "radius", min: 0, max: 28, unit: "px" },
  { label: "saturation", setting: "saturation", min: 50, max: 180, unit: "%" },
  { label: "border_strength", setting: "borderStrength", min: 0, max: 100, unit: "%" },
  { label: "sidebar_width", setting: "sidebarWidth", min: 190, max: 340, unit: "px" },
  { label: "wallpaper_dim", setting: "wallpaperDim", min: 0, max: 90, unit: "%" },
  { label: "surface_strength", setting: "surfaceStrength", min: 0, max: 200, unit: "%" },
  { label: "shadow_strength", setting: "shadowStrength", min: 0, max: 100, unit: "%" },
  { label: "accent_soft", setting: "accentSoft", min: 0, max: 100, unit: "%" },
  { label: "text_contrast", setting: "textContrast", min: 0, max: 100, unit: "%" },
  { label: "font_weight", setting: "fontWeight", min: 300, max: 700, unit: "" },
  { label: "letter_spacing", setting: "letterSpacing", min: -10, max: 30, unit: "" },
  { label: "content_gap", setting: "contentGap", min: 0, max: 24, unit: "px" },
  { label: "tab_height", setting: "tabHeight", min: 26, max: 48, unit: "px" },
  { label: "titlebar_height", setting: "titlebarHeight", min: 28, max: 52, unit: "px" },
];

const BUTTON_STYLES = [
  { value: "solid", key: "btn_solid" },
  { value: "glass", key: "btn_glass" },
  { value: "gradient", key: "btn_gradient" },
  { value: "outline", key: "btn_outline" },
] as const;

const set = (patch: Partial<CustomizeSettings>) => customize_store.getState().set(patch);

function Pills({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-wrap" style={{ gap: "0.5rem" }}>
      {children}
    </div>
  );
}

// Every input writes the store at once; the theme engine restyles the window as the user drags.
export function CustomizationPanel({ accent, block, onBlock }: { accent: string; block: BlockId; onBlock: (id: BlockId) => void }) {
  const t = useUiText();
  const c = useStore(customize_store);
  const ru = useStore(locale_store, (s) => s.locale === "ru");
  return (
    <SettingsCard>
      <div className="flex flex-col" style={{ gap: "1.25rem" }}>
        {customize_sliders.map((s) => (
          <SettingsSlider
            key={s.setting}
            label={t(s.label)}
            value={s.shown ? s.shown(c[s.setting]) : c[s.setting]}
            min={s.min}
            max={s.max}
            unit={s.unit}
            accent={accent}
            onChange={(v) => set({ [s.setting]: s.stored ? s.stored(v) : v })}
          />
        ))}
        <div className="flex items-center justify-between" style={{ gap: "1rem" }}>
          <span style={{ fontSize: 12.5, color: "var(--text)" }}>{t("reduce_motion")}</span>
          <SettingsSwitch on={c.reduceMotion} accent={accent} label={t("reduce_motion")} onClick={() => set({ reduceMotion: !c.reduceMotion })} />
        </div>
        <div className="flex items-center justify-between" style={{ gap: "1rem" }}>
          <div>
            <div style={{ fontSize: 12.5, color: "var(--text)" }}>{t("performance_mode")}</div>
            <div style={{ fontSize: 11, color: "var(--text-dim)" }}>{t("performance_mode_desc")}</div>
          </div>
          <SettingsSwitch
            on={c.performanceMode}
            accent={accent}
            label={t("performance_mode")}
            onClick={() => set({ performanceMode: !c.performanceMode })}
          />
        </div>
        <div>
          <SettingsGroupLabel text={t("button_style")} />
          <Pills>
            {BUTTON_STYLES.map((b) => (
              <SettingsChip key={b.value} selected={c.buttonStyle === b.value} accent={accent} padX="0.875rem" onClick={() => set({ buttonStyle: b.value })}>
                {t(b.key)}
              </SettingsChip>
            ))}
          </Pills>
        </div>
        <div>
          <SettingsGroupLabel text={t("accent_gradient")} />
          <div className="flex items-center" style={{ gap: "0.75rem" }}>
            <SettingsSwitch on={c.accentGradient} accent={accent} label={t("accent_gradient")} onClick={() => set({ accentGradient: !c.accentGradient })} />
            {c.accentGradient && (
              <>
                <ColorInput value={c.accent2} size="2rem" label="accent2" testId="accent2-input" onChange={(v) => set({ accent2: v })} />
                <div
                  data-testid="accent-gradient-strip"
                  className="flex-1 rounded-full"
                  style={{ height: "2rem", background: `linear-gradient(135deg, ${accent}, ${c.accent2})` }}
                />
              </>
            )}
          </div>
        </div>
        <div>
          <SettingsGroupLabel text={t("ui_font")} />
          <Pills>
            {ui_fonts.map((f) => (
              <SettingsChip
                key={f.label}
                selected={c.fontFamily === f.value}
                accent={accent}
                padX="0.875rem"
                style={f.value ? { fontFamily: f.value } : undefined}
                onClick={() => set({ fontFamily: f.value })}
              >
                {ru ? f.labelRu : f.label}
              </SettingsChip>
            ))}
          </Pills>
        </div>
        <BlockEditor accent={accent} block={block} onBlock={onBlock} />
        <div>
          <button
            type="button"
            className="cursor-pointer rounded-full"
            style={{ fontSize: 12, height: "2rem", padding: "0 0.875rem", border: "1px solid var(--border)", color: "var(--text-dim)" }}
            onClick={() => customize_store.getState().reset()}
          >
            {t("reset_default")}
          </button>
        </div>
      </div>
    </SettingsCard>
  );
}
