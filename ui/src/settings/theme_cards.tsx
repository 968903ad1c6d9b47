import { AnimatePresence, motion } from "framer-motion";
import { Check, Moon, Sparkles, Sun, Wind, type LucideIcon } from "lucide-react";
import { useStore } from "zustand";
import { theme_store } from "../theme/theme_store";
import { useUiText } from "../texts/ui_text";
import type { TextKey } from "../texts/interface_texts";

interface ThemeCard {
  id: string;
  name: TextKey;
  description: TextKey;
  icon: LucideIcon;
  preview: string;
}

export const theme_cards: readonly ThemeCard[] = [
  { id: "dark", name: "theme_dark", description: "theme_dark_desc", icon: Moon, preview: "linear-gradient(135deg, #1a1916, #2a2520)" },
  { id: "light", name: "theme_light", description: "theme_light_desc", icon: Sun, preview: "linear-gradient(135deg, #f6f1e8, #e8e1d2)" },
  {
    id: "glass",
    name: "theme_glass",
    description: "theme_glass_desc",
    icon: Wind,
    preview: "linear-gradient(135deg, rgba(255,255,255,0.3), rgba(255,255,255,0.05))",
  },
  { id: "custom", name: "theme_custom", description: "theme_custom_desc", icon: Sparkles, preview: "linear-gradient(135deg, #5b4b8a, #d97757)" },
];

export function ThemeCards({ accent }: { accent: string }) {
  const t = useUiText();
  const theme = useStore(theme_store, (s) => s.theme);
  return (
    <div className="grid grid-cols-2" style={{ gap: "0.75rem" }}>
      {theme_cards.map((c) => {
        const selected = c.id === theme;
        const Icon = c.icon;
        return (
          <motion.button
            key={c.id}
            type="button"
            data-testid={`theme-card-${c.id}`}
            aria-pressed={selected}
            onClick={() => theme_store.getState().setTheme(c.id)}
            className="cursor-pointer rounded-xl text-left"
            style={{
              padding: "0.75rem",
              background: "var(--surface)",
              border: `1px solid ${selected ? accent : "var(--border)"}`,
              boxShadow: selected ? `0 0 0 1px ${accent}` : undefined,
            }}
            whileHover={{ y: -2 }}
            whileTap={{ scale: 0.98 }}
          >
            <div className="relative rounded-md" style={{ height: "5rem", border: "1px solid var(--border)", background: c.preview }}>
              <div className="absolute" style={{ width: "2rem", height: "0.5rem", top: "0.5rem", left: "0.5rem", background: "rgba(0,0,0,0.2)" }} />
              <div className="absolute" style={{ width: "4rem", height: "0.5rem", top: "0.5rem", left: "3rem", background: "rgba(0,0,0,0.15)" }} />
            </div>
            <div className="flex items-center" style={{ marginTop: "0.75rem", gap: "0.5rem" }}>
              <Icon size={13} color="var(--text-dim)" />
              <span style={{ fontSize: 13, fontWeight: 500, color: "var(--text)" }}>{t(c.name)}</span>
              <AnimatePresence>
                {selected && (
                  <motion.span
                    className="ml-auto flex items-center justify-center rounded-full"
                    style={{ width: "1rem", height: "1rem", background: accent }}
                    initial={{ scale: 0 }}
                    animate={{ scale: 1 }}
                    exit={{ scale: 0 }}
                  >
                    <Check size={10} strokeWidth={3} color="#000" />
                  </motion.span>
                )}
              </AnimatePresence>
            </div>
            <div style={{ fontSize: 11.5, color: "var(--text-dim)", marginTop: "0.25rem" }}>{t(c.description)}</div>
          </motion.button>
        );
      })}
    </div>
  );
}
