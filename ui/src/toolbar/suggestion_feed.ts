import { fetchSuggestions, SUGGEST_DELAY_MS, SUGGEST_MIN_CHARS } from "../search/suggestions";

export interface SuggestionFeed {
  // The user has typed: the text now in the field.
  change(text: string): void;
  // The field holds text the user did not type (the page address on focus): no request, and no
  // suggestions left over from earlier typing.
  clear(): void;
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
  // Answers to requests sent before the last clear belong to text no longer in the field.
  let cleared = 0;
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
        const since = cleared;
        fetch(q).then(
          (s) => {
            if (since === cleared) apply(s);
          },
          () => {},
        );
      }, SUGGEST_DELAY_MS);
    },
    clear() {
      cancel();
      cleared++;
      apply([]);
    },
    dispose: cancel,
  };
}
