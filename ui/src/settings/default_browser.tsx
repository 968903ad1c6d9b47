import { useCallback, useState } from "react";
import { invoke } from "../bridge/ipc";
import type { TextKey } from "../texts/interface_texts";
import { text_in } from "../texts/ui_text";

export type DefaultAppsOutcome =
  | { ok: true }
  | { ok: false; step: "register_browser" | "open_default_apps_settings"; error: string };

// The system's default-apps screen only lists a browser once it is registered, so a failed
// registration stops there instead of sending the user to a list without Kiv in it. The outcome
// says how far it got, so that no button claims the settings opened when they did not.
export async function register_and_open_default_apps(): Promise<DefaultAppsOutcome> {
  for (const step of ["register_browser", "open_default_apps_settings"] as const) {
    try {
      await invoke(step);
    } catch (e) {
      console.error(`[Kiv] ${step} failed:`, e);
      return { ok: false, step, error: String(e) };
    }
  }
  return { ok: true };
}

// Where the settings are not Windows', the texts name the desktop's own.
export const default_browser_texts = {
  settings_desc_desktop: "default_browser_desc_desktop",
  onboarding_subtitle_desktop: "onboarding_default_subtitle_desktop",
  register_browser: "register_browser_failed",
  open_default_apps_settings: "open_default_apps_failed",
} as const satisfies Record<string, TextKey>;

// What is shown under a default-browser button after a failed attempt: a whole sentence in the
// interface's language, and the system's own words apart from it, as the technical reason.
export function failure_text(outcome: DefaultAppsOutcome, ru: boolean): { lead: string; reason: string } | null {
  if (outcome.ok) return null;
  return { lead: text_in(ru, default_browser_texts[outcome.step]), reason: outcome.error };
}

// One attempt at a time per button; a new click forgets the last outcome first, so an old
// failure never stands under a new attempt.
export function useDefaultApps() {
  const [outcome, setOutcome] = useState<DefaultAppsOutcome | null>(null);
  const run = useCallback(async () => {
    setOutcome(null);
    setOutcome(await register_and_open_default_apps());
  }, []);
  return { outcome, run };
}

export function DefaultAppsFailure({ outcome, ru, center = false }: { outcome: DefaultAppsOutcome | null; ru: boolean; center?: boolean }) {
  const text = outcome && failure_text(outcome, ru);
  if (!text) return null;
  return (
    <div
      role="alert"
      data-kiv-default-apps-failure=""
      style={{ fontSize: 11.5, lineHeight: 1.5, color: "var(--text-dim)", marginTop: "0.625rem", textAlign: center ? "center" : undefined }}
    >
      <p data-kiv-failure-lead="" style={{ color: "var(--text)" }}>
        {text.lead}
      </p>
      <p data-kiv-failure-reason="" style={{ fontSize: 10.5, overflowWrap: "anywhere" }}>
        ({text.reason})
      </p>
    </div>
  );
}
