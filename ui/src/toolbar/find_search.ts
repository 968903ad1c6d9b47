import { native_bridge } from "../bridge/native_bridge";

export const FIND_DELAY_MS = 200;

// Runs inside an untrusted page: the text goes in only as a JSON string, and nothing may throw there.
export const CLEAR_SELECTION_SCRIPT =
  "(function(){try{var s=window.getSelection();if(s)s.removeAllRanges();}catch(e){}})();";

// The page's own find selects the next match after its current selection, so a fresh search clears
// the selection first and starts from the top instead of after the previous match.
// Arguments: case-insensitive, direction, wrap around, not whole words, inside frames, no dialog.
export function find_script(query: string, backward: boolean, fresh: boolean): string | null {
  const text = query.trim();
  if (text === "") return null;
  const clear = fresh ? "var s=window.getSelection();if(s)s.removeAllRanges();" : "";
  return `(function(){try{${clear}window.find(${JSON.stringify(text)},false,${backward},true,false,true,false);}catch(e){}})();`;
}

export function run_find(label: string, query: string, backward: boolean, fresh: boolean) {
  const js = find_script(query, backward, fresh);
  if (js !== null) native_bridge.eval(label, js).catch(() => {});
}

export function clear_find_selection(label: string) {
  native_bridge.eval(label, CLEAR_SELECTION_SCRIPT).catch(() => {});
}

// At most one pending search: every keystroke restarts the pause, and only the text of the last one
// is searched, afresh, once typing has paused.
export function create_find_scheduler(search: (query: string) => void, delay = FIND_DELAY_MS) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    change(query: string) {
      cancel();
      timer = setTimeout(() => {
        timer = null;
        search(query);
      }, delay);
    },
    cancel,
  };
}
