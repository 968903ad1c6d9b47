import { AnimatePresence, motion } from "framer-motion";
import { useLayoutEffect, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { useDefaultApps } from "../settings/default_browser";
import { ui_store } from "../shared/ui_store";
import { locale_store } from "../texts/locale_store";
import { CrescentLogo } from "./crescent_logo";
import { onboarding_store } from "./onboarding_store";
import { StepContent } from "./onboarding_steps";
import { LAST_STEP, main_button_text, onboarding_texts, pick } from "./onboarding_texts";

const EASE = [0.16, 1, 0.3, 1] as const;
const STEP_MOTION = { duration: 0.35, ease: EASE };

const set_suppressor = (on: boolean) => ui_store.getState().setSuppressor("onboarding", on);

// Whether the overlay is to be shown, holding the "onboarding" suppressor for as long as it is.
// The root calls this right after it has emptied the suppressors and before it renders anything
// else, so the page host reads the suppressor in its very first render and never places the page
// over the overlay, not even for one frame.
export function useOnboardingShown(): boolean {
  const shown = !useStore(onboarding_store, (s) => s.done);
  useState(() => {
    if (!onboarding_store.getState().done) set_suppressor(true);
  });
  useLayoutEffect(() => {
    set_suppressor(shown);
    return () => set_suppressor(false);
  }, [shown]);
  return shown;
}

function ProgressMarks({ step }: { step: number }) {
  return (
    <div className="flex items-center" style={{ gap: "0.375rem" }} aria-hidden>
      {Array.from({ length: LAST_STEP + 1 }, (_, i) => (
        <div
          key={i}
          data-kiv-progress-mark={i === step ? "current" : i < step ? "done" : "later"}
          className="rounded-full"
          style={{
            height: 3,
            width: i === step ? 26 : 14,
            background: i <= step ? "var(--accent)" : "var(--surface-active)",
            transition: "width 300ms, background-color 300ms",
          }}
        />
      ))}
    </div>
  );
}

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

// Everything behind the overlay is inert, so Tab past its last control would leave the page
// altogether and the next press would reach nothing. The keys go round the overlay instead.
function keep_focus_inside(e: KeyboardEvent<HTMLDivElement>) {
  if (e.key !== "Tab" && e.code !== "Tab") return;
  const controls = [...e.currentTarget.querySelectorAll<HTMLElement>(FOCUSABLE)];
  if (controls.length === 0) return;
  const first = controls[0];
  const last = controls[controls.length - 1];
  const to = e.shiftKey ? (document.activeElement === first ? last : null) : document.activeElement === last ? first : null;
  if (!to) return;
  e.preventDefault();
  to.focus();
}

// The step is not remembered: a start in the middle of the walk begins again at the welcome, with
// the choices already made kept in their stores.
export function OnboardingOverlay() {
  const ru = useStore(locale_store, (s) => s.locale === "ru");
  const [step, setStep] = useState(0);
  // Lives with the overlay: the last step shows how the last attempt went.
  const defaultApps = useDefaultApps();
  const finish = () => onboarding_store.getState().setDone(true);
  const advance = () => (step >= LAST_STEP ? finish() : setStep(step + 1));

  return (
    <div
      data-kiv-onboarding=""
      className="onboarding-overlay fixed inset-0 z-[900] flex flex-col overflow-hidden"
      onKeyDown={keep_focus_inside}
    >
      <CrescentLogo
        size={720}
        className="pointer-events-none absolute"
        style={{ opacity: 0.05, right: -160, bottom: -200 }}
      />
      <div className="relative flex items-center justify-between" style={{ padding: "1.75rem 2rem 0" }}>
        <ProgressMarks step={step} />
        <button
          type="button"
          onClick={finish}
          className="cursor-pointer rounded-full hover:bg-[var(--surface-hover)]"
          style={{ height: "2rem", padding: "0 0.75rem", fontSize: 12, color: "var(--text-dim)" }}
        >
          {pick(ru, onboarding_texts.skip)}
        </button>
      </div>
      <div className="relative flex min-h-0 flex-1 items-center justify-center" style={{ padding: "0 2rem" }}>
        <AnimatePresence mode="wait" initial={false}>
          <motion.div
            key={step}
            className="w-full"
            style={{ maxWidth: 520 }}
            initial={{ opacity: 0, y: 16, filter: "blur(6px)" }}
            animate={{ opacity: 1, y: 0, filter: "blur(0px)" }}
            exit={{ opacity: 0, y: -12, filter: "blur(6px)" }}
            transition={STEP_MOTION}
          >
            <StepContent step={step} ru={ru} defaultApps={defaultApps.outcome} onDefaultApps={() => void defaultApps.run()} />
          </motion.div>
        </AnimatePresence>
      </div>
      <div className="relative flex justify-center" style={{ paddingBottom: "2.5rem" }}>
        <motion.button
          type="button"
          data-kiv-onboarding-next=""
          onClick={advance}
          className="cursor-pointer rounded-full"
          style={{
            height: "2.75rem",
            padding: "0 2rem",
            fontSize: 13,
            fontWeight: 500,
            border: "1px solid var(--border)",
            background: step === 0 ? "var(--btn-bg, var(--text))" : "var(--surface)",
            color: step === 0 ? "var(--btn-fg, #111)" : "var(--text)",
          }}
          whileHover={{ scale: 1.02 }}
        >
          {pick(ru, main_button_text(step))}
        </motion.button>
      </div>
    </div>
  );
}
