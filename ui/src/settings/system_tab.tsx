import { motion } from "framer-motion";
import { useStore } from "zustand";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { useAboutInfo } from "./about_info";
import { ClearDataButton, type ClearState } from "./clear_data_button";
import { on_windows } from "../shared/platform";
import { DefaultAppsFailure, default_browser_texts, useDefaultApps } from "./default_browser";
import { SettingsCard, SettingsCardRow } from "./settings_controls";
import { SettingsSection } from "./settings_section";

export function SystemTab({ accent, clearState, onClear }: { accent: string; clearState: ClearState; onClear: () => void }) {
  const t = useUiText();
  const locale = useStore(locale_store, (s) => s.locale);
  const defaultApps = useDefaultApps();
  const about = useAboutInfo();
  return (
    <>
      <SettingsSection title={t("system")} delay={0.19}>
        <SettingsCard>
          <SettingsCardRow
            title={t("default_browser")}
            description={on_windows() ? t("default_browser_desc") : t(default_browser_texts.settings_desc_desktop)}
          >
            <motion.button
              type="button"
              className="shrink-0 cursor-pointer rounded-full shadow-md"
              style={{ height: "2.25rem", padding: "0 1rem", fontSize: 12.5, fontWeight: 500, background: "var(--btn-bg)", color: "var(--btn-fg)" }}
              whileHover={{ y: -1 }}
              whileTap={{ scale: 0.96 }}
              onClick={() => void defaultApps.run()}
            >
              {t("set_default")}
            </motion.button>
          </SettingsCardRow>
          <DefaultAppsFailure outcome={defaultApps.outcome} ru={locale === "ru"} />
        </SettingsCard>
        <div style={{ marginTop: "0.75rem" }}>
          <SettingsCard>
            <SettingsCardRow
              title={t("clear_data_title")}
              description={t("clear_data_desc")}
            >
              <ClearDataButton state={clearState} onClick={onClear} locale={locale} accent={accent} />
            </SettingsCardRow>
          </SettingsCard>
        </div>
      </SettingsSection>
      <SettingsSection title={t("about")} delay={0.2}>
        <SettingsCard>
          <div className="flex items-center" style={{ gap: "0.75rem" }}>
            <div className="flex shrink-0 items-center justify-center rounded-full" style={{ width: "2.25rem", height: "2.25rem", background: accent }}>
              <div className="rounded-full" style={{ width: "0.375rem", height: "0.375rem", background: "rgba(0,0,0,0.7)" }} />
            </div>
            <div>
              <div data-about-version style={{ fontSize: 14, fontWeight: 500, color: "var(--text)" }}>
                {about.version === null ? "Kiv" : `Kiv · ${about.version}`}
              </div>
              {about.engine && (
                <div data-about-engine style={{ fontSize: 11.5, color: "var(--text-dim)" }}>
                  {`${t("about_subtitle")} · ${about.engine.name} ${about.engine.version}`}
                </div>
              )}
            </div>
          </div>
        </SettingsCard>
      </SettingsSection>
    </>
  );
}
