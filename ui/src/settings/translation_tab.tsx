import { useStore } from "zustand";
import { locale_store } from "../texts/locale_store";
import { translate_targets } from "../texts/translate_targets";
import { useUiText } from "../texts/ui_text";
import { SettingsCard, SettingsChip, SettingsGroupLabel, SettingsSwitchRow } from "./settings_controls";
import { SettingsSection } from "./settings_section";

// A target outside the list (taken from the system language) leaves every chip unselected.
export function TranslationTab({ accent }: { accent: string }) {
  const t = useUiText();
  const autoTranslate = useStore(locale_store, (s) => s.autoTranslate);
  const translateTo = useStore(locale_store, (s) => s.translateTo);
  return (
    <SettingsSection title={t("translation")} delay={0.125}>
      <SettingsCard>
        <SettingsSwitchRow
          title={t("auto_translate")}
          description={t("auto_translate_desc")}
          on={autoTranslate}
          accent={accent}
          onClick={() => locale_store.getState().setAutoTranslate(!autoTranslate)}
        />
        <div style={{ marginTop: "1rem" }}>
          <SettingsGroupLabel text={t("translate_to")} />
          <div className="flex flex-wrap" style={{ gap: "0.5rem" }}>
            {translate_targets.map((l) => (
              <SettingsChip key={l.code} selected={l.code === translateTo} accent={accent} onClick={() => locale_store.getState().setTranslateTo(l.code)}>
                {l.label}
              </SettingsChip>
            ))}
          </div>
        </div>
      </SettingsCard>
    </SettingsSection>
  );
}
