import { motion } from "framer-motion";
import { useEffect, useState } from "react";
import { DEMO_REPLAY_MS } from "./newtab_content";

const EASE = [0.16, 1, 0.3, 1] as const;
const FOLDERS = ["Work", "Reading", "Side"];
const TABS = [
  { name: "docs", domain: "docs.example.com" },
  { name: "tickets", domain: "tickets.example.com" },
  { name: "chat", domain: "chat.example.com" },
];
const LINES = [
  { width: "92%", delay: 2.4 },
  { width: "78%", delay: 2.55 },
  { width: "85%", delay: 2.7 },
  { width: "60%", delay: 2.85 },
];

function grow(width: string, duration: number, delay: number) {
  return {
    initial: { width: 0 },
    animate: { width },
    transition: { duration, delay, ease: EASE },
  };
}

// The card is keyed on a counter, so each tick mounts it afresh and the whole animation plays again.
export function NewtabDemoCard() {
  const [round, setRound] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setRound((r) => r + 1), DEMO_REPLAY_MS);
    return () => clearInterval(timer);
  }, []);
  return <DemoScene key={round} round={round} />;
}

function DemoScene({ round }: { round: number }) {
  return (
    <div
      data-testid="newtab-demo-card"
      data-round={round}
      className="relative flex overflow-hidden rounded-xl"
      style={{
        height: 240,
        border: "1px solid var(--border)",
        background: "var(--surface)",
        backdropFilter: "blur(24px)",
        WebkitBackdropFilter: "blur(24px)",
      }}
    >
      <motion.div
        className="pointer-events-none absolute inset-0"
        style={{ background: "radial-gradient(ellipse at 30% 30%, var(--accent), transparent 60%)" }}
        initial={{ opacity: 0 }}
        animate={{ opacity: [0, 0.18, 0] }}
        transition={{ duration: DEMO_REPLAY_MS / 1000, ease: "easeInOut" }}
      />
      <div className="relative shrink-0" style={{ width: 130, padding: "0.75rem", borderRight: "1px solid var(--border)" }}>
        <div className="uppercase" style={{ fontSize: 8, letterSpacing: "0.16em", color: "var(--text-dim)" }}>
          Space
        </div>
        {FOLDERS.map((name, i) => (
          <motion.div
            key={name}
            className="mt-1 flex items-center gap-1"
            style={{ fontSize: 10, color: "var(--text)", opacity: 0.75 }}
            initial={{ x: -8, opacity: 0 }}
            animate={{ x: 0, opacity: 0.75 }}
            transition={{ duration: 0.4, delay: 0.3 + 0.12 * i }}
          >
            <motion.span
              className="inline-block"
              initial={{ rotate: 0 }}
              animate={{ rotate: i === 0 ? 90 : 0 }}
              transition={{ delay: 1 }}
            >
              ›
            </motion.span>
            {name}
          </motion.div>
        ))}
        <div className="mt-1 pl-2">
          {TABS.map((t, i) => (
            <motion.div
              key={t.name}
              className="mt-0.5 flex min-w-0 items-center gap-1 overflow-hidden whitespace-nowrap"
              style={{
                fontSize: 9.5,
                borderRadius: 4,
                padding: "2px 6px",
                color: "var(--text)",
                background: i === 0 ? "var(--surface-active)" : "transparent",
              }}
              initial={{ x: -6, opacity: 0 }}
              animate={{ x: 0, opacity: i === 0 ? 1 : 0.55 }}
              transition={{ duration: 0.35, delay: 1.3 + 0.12 * i }}
            >
              <span>{t.name}</span>
              <span className="truncate" style={{ color: "var(--text-dim)" }}>
                {t.domain}
              </span>
            </motion.div>
          ))}
        </div>
      </div>
      <div className="relative flex min-w-0 flex-1 flex-col" style={{ padding: "1rem" }}>
        <div className="flex items-center gap-1.5">
          <span className="shrink-0 rounded-full" style={{ width: "0.75rem", height: "0.75rem", background: "var(--surface-hover)" }} />
          <span className="shrink-0 rounded-full" style={{ width: "0.75rem", height: "0.75rem", background: "var(--surface-hover)" }} />
          <div className="min-w-0 flex-1">
            <motion.div className="rounded-full" style={{ height: "0.75rem", background: "var(--surface)" }} {...grow("100%", 0.6, 1.6)} />
          </div>
        </div>
        <motion.div
          className="rounded"
          style={{ marginTop: "0.75rem", height: "1.25rem", background: "var(--text)", opacity: 0.88 }}
          {...grow("70%", 0.9, 2)}
        />
        {LINES.map((line) => (
          <motion.div
            key={line.delay}
            className="mt-2 rounded"
            style={{ height: "0.625rem", background: "var(--text)", opacity: 0.3 }}
            {...grow(line.width, 0.7, line.delay)}
          />
        ))}
        <motion.div
          className="absolute flex items-center gap-1 rounded-full px-3"
          style={{
            right: "1rem",
            bottom: "1rem",
            height: "1.75rem",
            fontSize: 10,
            fontWeight: 500,
            background: "var(--accent)",
            color: "var(--btn-fg)",
          }}
          initial={{ opacity: 0, y: 6, scale: 0.95 }}
          animate={{ opacity: 1, y: 0, scale: 1 }}
          transition={{ duration: 0.5, delay: 3.3 }}
        >
          Continue
          <motion.span
            className="inline-block"
            animate={{ x: [0, 3, 0] }}
            transition={{ duration: 1.4, repeat: Infinity, ease: "easeInOut" }}
          >
            →
          </motion.span>
        </motion.div>
      </div>
    </div>
  );
}
