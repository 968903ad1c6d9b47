import { useStore } from "zustand";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { SettingsChip } from "./settings_controls";
import { SettingsSection } from "./settings_section";

const LANGUAGES = [
  { code: "en", key: "lang_en" },
  { code: "ru", key: "lang_ru" },
] as const;

export function GeneralTab({ accent }: { accent: string }) {
  const t = useUiText();
  const locale = useStore(locale_store, (s) => s.locale);
  return (
    <SettingsSection title={t("language")} delay={0.02}>
      <div className="flex flex-wrap" style={{ gap: "0.5rem" }}>
        {LANGUAGES.map((l) => (
          <SettingsChip
            key={l.code}
            selected={locale === l.code}
            accent={accent}
            height="2.25rem"
            padX="1rem"
            fontSize={12.5}
            lift
            onClick={() => locale_store.getState().setLocale(l.code)}
          >
            {t(l.key)}
          </SettingsChip>
        ))}
      </div>
    </SettingsSection>
  );
}
