import { createStore } from "zustand/vanilla";
import { TRANSLATOR_WAIT_MS, translate_page } from "./translate_script";

// Where a tab's translation stands: running, or given up because the translator can't be reached.
// A tab with neither has nothing to tell.
export type TranslationState = "working" | "unreachable";

interface TranslationRuns {
  state: Readonly<Record<string, TranslationState>>;
}

export const translation_store = createStore<TranslationRuns>()(() => ({ state: {} }));

// A page that navigated away, or one whose own scripts keep the answer from coming, never answers:
// the run then ends without news, a while after the script's own wait would have told.
export const TRANSLATE_ANSWER_MS = TRANSLATOR_WAIT_MS + 4000;

// The latest run of each tab; an older run's answer changes nothing.
const latest = new Map<string, number>();
let runs = 0;

function set_state(label: string, state: TranslationState | null) {
  const next = { ...translation_store.getState().state };
  if (state === null) delete next[label];
  else next[label] = state;
  translation_store.setState({ state: next });
}

function answer_within(ms: number, answer: Promise<unknown>): Promise<unknown> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), ms)));
  return Promise.race([answer, late]).finally(() => clearTimeout(timer));
}

// Translates a tab's page and tells, through translation_store, when the translator can't be
// reached; the page itself stays as it was then.
export async function translate_tab(label: string, code: string): Promise<void> {
  const run = ++runs;
  latest.set(label, run);
  set_state(label, "working");
  let outcome: unknown = null;
  try {
    outcome = await answer_within(TRANSLATE_ANSWER_MS, translate_page(label, code));
  } catch {
    // The tab is gone or the command failed: nothing the page could show either way.
  }
  if (latest.get(label) !== run) return;
  latest.delete(label);
  set_state(label, outcome === "unreachable" ? "unreachable" : null);
}

// A new page in the tab: whatever its earlier page's translation said no longer holds.
export function forget_translation(label: string) {
  latest.delete(label);
  if (label in translation_store.getState().state) set_state(label, null);
}
