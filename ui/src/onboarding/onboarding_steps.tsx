import { motion } from "framer-motion";
import { Check } from "lucide-react";
import type { ReactNode } from "react";
import { useStore } from "zustand";
import { DefaultAppsFailure, default_browser_texts, type DefaultAppsOutcome } from "../settings/default_browser";
import { on_windows } from "../shared/platform";
import { privacy_store } from "../privacy/privacy_store";
import { search_engines } from "../search/search_engines";
import { search_store } from "../search/search_store";
import { SettingsChip, SettingsSwitch } from "../settings/settings_controls";
import { locale_store } from "../texts/locale_store";
import { theme_store } from "../theme/theme_store";
import { CrescentLogo } from "./crescent_logo";
import {
  LAST_STEP,
  onboarding_languages,
  onboarding_steps,
  onboarding_texts,
  onboarding_themes,
  pick,
} from "./onboarding_texts";

const TIGHT = "-0.025em";

function StepHeader({ step, ru }: { step: number; ru: boolean }) {
  const { icon: Icon, title } = onboarding_steps[step];
  const centred = step === LAST_STEP;
  const subtitle = centred && !on_windows() ? default_browser_texts.onboarding_subtitle_desktop : onboarding_steps[step].subtitle;
  return (
    <div style={{ marginBottom: "1.5rem", textAlign: centred ? "center" : undefined }}>
      <div className={`flex items-center${centred ? " justify-center" : ""}`} style={{ gap: "0.625rem" }}>
        {Icon && <Icon size={16} color="var(--accent)" aria-hidden />}
        <h2 style={{ fontSize: 22, fontWeight: 600, letterSpacing: TIGHT, color: "var(--text)" }}>{pick(ru, title)}</h2>
      </div>
      <p style={{ fontSize: 12.5, color: "var(--text-dim)", marginTop: "0.375rem" }}>{pick(ru, subtitle)}</p>
    </div>
  );
}

function WelcomeStep({ ru }: { ru: boolean }) {
  const locale = useStore(locale_store, (s) => s.locale);
  const { title, subtitle } = onboarding_steps[0];
  return (
    <div className="flex flex-col items-center text-center">
      <CrescentLogo size={110} style={{ marginBottom: "2rem" }} />
      <h1 style={{ fontSize: 40, fontWeight: 600, letterSpacing: TIGHT, color: "var(--text)" }}>{pick(ru, title)}</h1>
      <p style={{ marginTop: "1rem", fontSize: 14, lineHeight: 1.7, maxWidth: 400, color: "var(--text-dim)" }}>
        {pick(ru, subtitle)}
      </p>
      <div className="flex justify-center" style={{ marginTop: "2rem", gap: "0.5rem" }}>
        {onboarding_languages.map((l) => (
          <SettingsChip
            key={l.code}
            selected={l.code === locale}
            accent="var(--accent)"
            onClick={() => locale_store.getState().setLocale(l.code)}
            height="2.25rem"
            padX="1rem"
            fontSize={12.5}
          >
            {l.label}
          </SettingsChip>
        ))}
      </div>
    </div>
  );
}

function ThemeStep({ ru }: { ru: boolean }) {
  const theme = useStore(theme_store, (s) => s.theme);
  return (
    <div className="grid grid-cols-3" style={{ gap: "0.75rem" }}>
      {onboarding_themes.map((card) => {
        const selected = card.id === theme;
        const Icon = card.icon;
        return (
          <button
            key={card.id}
            type="button"
            aria-pressed={selected}
            onClick={() => theme_store.getState().setTheme(card.id)}
            className="cursor-pointer rounded-xl text-left"
            style={{
              padding: "0.75rem",
              background: "var(--surface)",
              border: `1px solid ${selected ? "var(--accent)" : "var(--border)"}`,
              boxShadow: selected ? "0 0 0 1px var(--accent)" : undefined,
            }}
          >
            <div className="rounded-md" style={{ height: "4rem", background: card.preview, border: "1px solid var(--border)" }} />
            <div className="flex items-center" style={{ marginTop: "0.625rem", gap: "0.375rem" }}>
              <Icon size={12} color="var(--text-dim)" aria-hidden />
              <span style={{ fontSize: 12.5, color: "var(--text)" }}>{pick(ru, card.name)}</span>
              {selected && <Check size={11} color="var(--accent)" className="ml-auto" aria-hidden />}
            </div>
          </button>
        );
      })}
    </div>
  );
}

function EngineStep() {
  const engineId = useStore(search_store, (s) => s.engineId);
  return (
    <div className="grid grid-cols-3" style={{ gap: "0.75rem" }}>
      {search_engines.map((e) => (
        <button
          key={e.id}
          type="button"
          aria-pressed={e.id === engineId}
          onClick={() => search_store.getState().setEngine(e.id)}
          className="cursor-pointer rounded-xl"
          style={{
            height: "3.5rem",
            fontSize: 13,
            fontWeight: 500,
            color: "var(--text)",
            background: e.id === engineId ? "var(--accent-soft)" : "var(--surface)",
            border: `1px solid ${e.id === engineId ? "var(--accent)" : "var(--border)"}`,
          }}
        >
          {e.name}
        </button>
      ))}
    </div>
  );
}

function PrivacyStep({ ru }: { ru: boolean }) {
  const adblock = useStore(privacy_store, (s) => s.adblock);
  const toggle = () => privacy_store.getState().setAdblock(!privacy_store.getState().adblock);
  const title = pick(ru, onboarding_texts.adblock_title);
  // The whole card is the click target. The switch inside is the one control a keyboard reaches:
  // its own click does nothing and bubbles up to the card, so a click toggles exactly once.
  return (
    <div
      data-kiv-adblock-card=""
      onClick={toggle}
      className="flex w-full cursor-pointer items-center rounded-xl"
      style={{
        gap: "1rem",
        padding: "1rem 1.25rem",
        background: "var(--surface)",
        border: `1px solid ${adblock ? "var(--accent)" : "var(--border)"}`,
      }}
    >
      <div className="min-w-0 flex-1 text-left">
        <div style={{ fontSize: 13.5, fontWeight: 500, color: "var(--text)" }}>{title}</div>
        <div style={{ fontSize: 12, lineHeight: 1.55, color: "var(--text-dim)", marginTop: "0.25rem" }}>
          {pick(ru, onboarding_texts.adblock_desc)}
        </div>
      </div>
      <SettingsSwitch on={adblock} accent="var(--accent)" onClick={() => {}} label={title} />
    </div>
  );
}

// The button says the settings opened only once they have; a failure is told under it, and a new
// click tries again.
function DefaultBrowserStep({ ru, outcome, onClick }: { ru: boolean; outcome: DefaultAppsOutcome | null; onClick: () => void }) {
  return (
    <div className="flex flex-col items-center">
      <motion.button
        type="button"
        data-kiv-default-apps=""
        onClick={onClick}
        className="cursor-pointer rounded-full shadow-md"
        style={{
          height: "2.75rem",
          padding: "0 1.5rem",
          fontSize: 13,
          fontWeight: 500,
          background: "var(--btn-bg, var(--text))",
          color: "var(--btn-fg, #111)",
        }}
        whileHover={{ scale: 1.02 }}
      >
        {pick(ru, outcome?.ok ? onboarding_texts.settings_opened : onboarding_texts.make_default)}
      </motion.button>
      <DefaultAppsFailure outcome={outcome} ru={ru} center />
    </div>
  );
}

export function StepContent({
  step,
  ru,
  defaultApps,
  onDefaultApps,
}: {
  step: number;
  ru: boolean;
  defaultApps: DefaultAppsOutcome | null;
  onDefaultApps: () => void;
}) {
  if (step === 0) return <WelcomeStep ru={ru} />;
  let body: ReactNode;
  if (step === 1) body = <ThemeStep ru={ru} />;
  else if (step === 2) body = <EngineStep />;
  else if (step === 3) body = <PrivacyStep ru={ru} />;
  else body = <DefaultBrowserStep ru={ru} outcome={defaultApps} onClick={onDefaultApps} />;
  return (
    <>
      <StepHeader step={step} ru={ru} />
      {body}
    </>
  );
}
