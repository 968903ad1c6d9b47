import { fetchSuggestions, SUGGEST_DELAY_MS, SUGGEST_MIN_CHARS } from "../search/suggestions";

export interface SuggestionFeed {
  // The typed text has changed.
  change(text: string): void;
  // Drops the pending request; one already sent still reports its answer.
  dispose(): void;
}

// One request per pause in typing. A request that has started runs to its end and its answer is
// applied when it arrives, so overlapping answers land in the order they come back.
export function create_suggestion_feed(
  apply: (suggestions: string[]) => void,
  fetch: (query: string) => Promise<string[]> = fetchSuggestions,
): SuggestionFeed {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    change(text) {
      cancel();
      const q = text.trim();
      if ([...q].length < SUGGEST_MIN_CHARS) {
        apply([]);
        return;
      }
      timer = setTimeout(() => {
        timer = null;
        fetch(q).then(apply, () => {});
      }, SUGGEST_DELAY_MS);
    },
    dispose: cancel,
  };
}
