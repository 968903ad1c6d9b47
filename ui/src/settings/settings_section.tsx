import { motion } from "framer-motion";
import type { ReactNode } from "react";

export const SETTINGS_EASE = [0.16, 1, 0.3, 1] as const;

// Sections of a tab come in one after another by their delays, so a tab reads top to bottom.
export function SettingsSection({ title, children, delay = 0 }: { title: ReactNode; children: ReactNode; delay?: number }) {
  return (
    <motion.section
      style={{ marginBottom: "2.5rem" }}
      initial={{ opacity: 0, y: 12 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.4, delay, ease: SETTINGS_EASE }}
    >
      <h2 className="uppercase" style={{ fontSize: 11, letterSpacing: "0.18em", color: "var(--text-dim)", marginBottom: "1rem", fontWeight: 400 }}>
        {title}
      </h2>
      {children}
    </motion.section>
  );
}
