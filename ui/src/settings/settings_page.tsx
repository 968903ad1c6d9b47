import { motion } from "framer-motion";
import { useState } from "react";
import { useStore } from "zustand";
import type { BlockId } from "../theme/customize_store";
import { theme_store } from "../theme/theme_store";
import { useUiText } from "../texts/ui_text";
import { AiTab } from "./ai_tab";
import { AppearanceTab } from "./appearance_tab";
import { useClearData } from "./clear_data_button";
import { GeneralTab } from "./general_tab";
import { PrivacyTab } from "./privacy_tab";
import { SearchTab } from "./search_tab";
import { SettingsChip } from "./settings_controls";
import { SETTINGS_EASE } from "./settings_section";
import { FIRST_SETTINGS_TAB, settings_tabs, type SettingsTabId } from "./settings_tabs";
import { SystemTab } from "./system_tab";
import { TranslationTab } from "./translation_tab";

// The page keeps nothing between showings: every control reads and writes its store directly,
// and the page's own choices (tab, edited block, clear button) start afresh each time it is shown.
export function SettingsPage() {
  const t = useUiText();
  const accent = useStore(theme_store, (s) => s.accent);
  const [tab, setTab] = useState<SettingsTabId>(FIRST_SETTINGS_TAB);
  const [block, setBlock] = useState<BlockId>("sidebar");
  const [clearState, clear] = useClearData();

  return (
    <div data-testid="settings-page" className="chrome absolute inset-0 overflow-hidden overflow-y-auto rounded-lg">
      <div className="mx-auto" style={{ maxWidth: 760, padding: "3.5rem 3rem" }}>
        <motion.header
          style={{ marginBottom: "3rem" }}
          initial={{ opacity: 0, y: 10 }}
          animate={{ opacity: 1, y: 0 }}
          transition={{ duration: 0.5, ease: SETTINGS_EASE }}
        >
          <h1 style={{ fontSize: 42, fontWeight: 600, letterSpacing: "-0.025em", color: "var(--text)", lineHeight: 1.1 }}>{t("settings_title")}</h1>
          <p style={{ fontSize: 13, color: "var(--text-dim)", marginTop: "0.5rem" }}>{t("settings_subtitle")}</p>
        </motion.header>
        <div className="flex flex-wrap" style={{ gap: "0.5rem", marginBottom: "2.25rem" }}>
          {settings_tabs.map((s) => (
            <SettingsChip
              key={s.id}
              data-testid={`settings-tab-${s.id}`}
              selected={tab === s.id}
              accent={accent}
              height="2.25rem"
              padX="1rem"
              fontSize={13}
              dimWhenOff
              press={0.96}
              onClick={() => setTab(s.id)}
            >
              {t(s.label)}
            </SettingsChip>
          ))}
        </div>
        {tab === "general" && <GeneralTab accent={accent} />}
        {tab === "appearance" && <AppearanceTab accent={accent} block={block} onBlock={setBlock} />}
        {tab === "privacy" && <PrivacyTab accent={accent} />}
        {tab === "translation" && <TranslationTab accent={accent} />}
        {tab === "search" && <SearchTab accent={accent} />}
        {tab === "ai" && <AiTab accent={accent} />}
        {tab === "system" && <SystemTab accent={accent} clearState={clearState} onClear={clear} />}
      </div>
    </div>
  );
}
