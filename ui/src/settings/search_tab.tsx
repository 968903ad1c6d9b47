import { motion } from "framer-motion";
import { Check } from "lucide-react";
import { useStore } from "zustand";
import { search_engines } from "../search/search_engines";
import { search_store } from "../search/search_store";
import { useUiText } from "../texts/ui_text";
import { SettingsSection } from "./settings_section";

export function SearchTab({ accent }: { accent: string }) {
  const t = useUiText();
  const engineId = useStore(search_store, (s) => s.engineId);
  return (
    <SettingsSection title={t("search_engine")} delay={0.12}>
      <div className="grid grid-cols-2" style={{ gap: "0.5rem" }}>
        {search_engines.map((e) => {
          const selected = e.id === engineId;
          return (
            <motion.button
              key={e.id}
              type="button"
              aria-pressed={selected}
              onClick={() => search_store.getState().setEngine(e.id)}
              className="flex cursor-pointer items-center justify-between rounded-lg"
              style={{
                height: "3rem",
                padding: "0 1rem",
                background: selected ? "var(--accent-soft)" : "var(--surface)",
                border: `1px solid ${selected ? accent : "var(--border)"}`,
              }}
              whileTap={{ scale: 0.98 }}
            >
              <span style={{ fontSize: 13, fontWeight: 500, color: "var(--text)" }}>{e.name}</span>
              {selected && <Check size={14} strokeWidth={2.5} color={accent} />}
            </motion.button>
          );
        })}
      </div>
    </SettingsSection>
  );
}
