import { AnimatePresence, motion } from "framer-motion";
import { Check } from "lucide-react";
import { useStore } from "zustand";
import { accent_presets } from "../theme/accent_presets";
import type { BlockId } from "../theme/customize_store";
import { theme_store } from "../theme/theme_store";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { CustomizationPanel } from "./customization_panel";
import { ColorInput, SettingsCard, SettingsColorField, SettingsGroupLabel, SettingsSwitchRow } from "./settings_controls";
import { SettingsSection } from "./settings_section";
import { ThemeCards } from "./theme_cards";
import { WallpaperChooser } from "./wallpaper_chooser";

function CustomColors() {
  const t = useUiText();
  const customBg = useStore(theme_store, (s) => s.customBg);
  const customText = useStore(theme_store, (s) => s.customText);
  return (
    <motion.div
      data-testid="custom-colors"
      className="rounded-xl"
      style={{ marginTop: "1rem", padding: "1.25rem", border: "1px solid var(--border)", background: "var(--surface)" }}
      initial={{ opacity: 0, y: 10 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0, y: 10 }}
    >
      <SettingsGroupLabel text={t("custom_colors")} />
      <div className="grid grid-cols-2" style={{ gap: "0.75rem" }}>
        <SettingsColorField label={t("color_background")} color={customBg} onChange={(v) => theme_store.getState().setCustomBg(v)} />
        <SettingsColorField label={t("color_text")} color={customText} onChange={(v) => theme_store.getState().setCustomText(v)} />
      </div>
      <p style={{ fontSize: 11.5, color: "var(--text-dim)", marginTop: "0.75rem" }}>{t("derived_note")}</p>
    </motion.div>
  );
}

function AccentSwatches({ accent }: { accent: string }) {
  const t = useUiText();
  const ru = useStore(locale_store, (s) => s.locale === "ru");
  return (
    <div className="flex flex-wrap items-center" style={{ gap: "0.75rem" }}>
      {accent_presets.map((p) => {
        const selected = p.value === accent;
        const name = ru ? p.nameRu : p.name;
        return (
          <motion.button
            key={p.value}
            type="button"
            aria-label={name}
            aria-pressed={selected}
            data-tooltip={name}
            className="flex cursor-pointer items-center justify-center rounded-full"
            style={{
              width: "2.25rem",
              height: "2.25rem",
              background: p.value,
              boxShadow: selected ? `0 0 0 2px var(--shell-bg), 0 0 0 4px ${p.value}` : undefined,
            }}
            whileHover={{ scale: 1.1 }}
            whileTap={{ scale: 0.9 }}
            onClick={() => theme_store.getState().setAccent(p.value)}
          >
            {selected && <Check size={13} color="rgba(0,0,0,0.7)" strokeWidth={3} />}
          </motion.button>
        );
      })}
      <label className="flex items-center" style={{ gap: "0.5rem", marginLeft: "0.5rem" }}>
        <ColorInput value={accent} size="2.25rem" testId="accent-input" onChange={(v) => theme_store.getState().setAccent(v)} />
        <span style={{ fontSize: 11.5, color: "var(--text-dim)" }}>{t("custom_label")}</span>
      </label>
    </div>
  );
}

export function AppearanceTab({ accent, block, onBlock }: { accent: string; block: BlockId; onBlock: (id: BlockId) => void }) {
  const t = useUiText();
  const theme = useStore(theme_store, (s) => s.theme);
  const glassSites = useStore(theme_store, (s) => s.glassSites);
  return (
    <>
      <SettingsSection title={t("theme")} delay={0.05}>
        <ThemeCards accent={accent} />
        <AnimatePresence>{theme === "custom" && <CustomColors />}</AnimatePresence>
        <div style={{ marginTop: "1rem" }}>
          <SettingsCard padding="0.875rem 1rem">
            <SettingsSwitchRow
              title={t("glass_sites")}
              description={t("glass_sites_desc")}
              gap="0.75rem"
              on={glassSites}
              accent={accent}
              onClick={() => theme_store.getState().setGlassSites(!glassSites)}
            />
          </SettingsCard>
        </div>
      </SettingsSection>
      <SettingsSection title={t("accent_color")} delay={0.1}>
        <AccentSwatches accent={accent} />
      </SettingsSection>
      <SettingsSection title={t("customization")} delay={0.11}>
        <CustomizationPanel accent={accent} block={block} onBlock={onBlock} />
      </SettingsSection>
      <SettingsSection title={t("wallpaper")} delay={0.15}>
        <WallpaperChooser />
      </SettingsSection>
    </>
  );
}
