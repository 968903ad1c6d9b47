import { Copy, Globe, Lock, TriangleAlert } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { native_bridge } from "../bridge/native_bridge";
import { focus_active_tab } from "../commands/command_dispatcher";
import { history_store, search_history } from "../search/history_store";
import { engine_by_id } from "../search/search_engines";
import { search_store } from "../search/search_store";
import { ui_store } from "../shared/ui_store";
import { tab_store } from "../tabs/tab_store";
import { zoom_store } from "../tabs/zoom_store";
import { useUiText } from "../texts/ui_text";
import { resolve_input } from "./address_rule";
import { copy_text } from "./clipboard";
import { create_suggestion_feed } from "./suggestion_feed";
import { build_suggestion_list, type SuggestionEntry } from "./suggestion_list";
import { SuggestionListView } from "./suggestion_list_view";
import { page_url_of, type ToolbarView } from "./toolbar_view";

export const OMNIBOX_ID = "kiv-omnibox";
// A press on a suggestion lands before the field counts as unfocused.
export const BLUR_DELAY_MS = 150;
// While keys come quickly the list follows the field at most this often. Each change of the list
// repaints it and all that lies under it (the page area) on the CPU, which takes longer than the
// gap between two keys: redrawn on every key, the keys wait for it and queue. The field itself
// shows every key at once.
export const LIST_PACE_MS = 200;

function choose(entry: SuggestionEntry, activeId: string | undefined) {
  const tabs = tab_store.getState();
  if (entry.kind === "tab") tabs.setActive(entry.tabId);
  else if (activeId !== undefined) tabs.updateTab(activeId, { url: entry.url, title: entry.label });
}

export function Omnibox({ view }: { view: ToolbarView }) {
  const t = useUiText();
  const input = useRef<HTMLInputElement>(null);
  const [typed, setTyped] = useState("");
  const typedNow = useRef("");
  // The text the list was last built for.
  const [listed, setListed] = useState("");
  const pace = useRef<{ at: number; timer: ReturnType<typeof setTimeout> | null }>({ at: 0, timer: null });
  const [focused, setFocused] = useState(false);
  const [index, setIndex] = useState(0);
  const [suggestions, setSuggestions] = useState<string[]>([]);
  const [feed] = useState(() => create_suggestion_feed(setSuggestions));
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const selectAll = useRef(false);
  const keepSelection = useRef(false);

  const engine = useStore(search_store, (s) => engine_by_id(s.engineId));
  const tabs = useStore(tab_store, (s) => s.tabs);
  const activeId = useStore(tab_store, (s) => s.activeId);
  const entries = useStore(history_store, (s) => s.entries);

  const listFor = (text: string) =>
    build_suggestion_list({
      typed: text,
      suggestions,
      tabs,
      activeId,
      engine,
      history: (q, limit) => search_history(entries, q, limit),
    });
  const list = focused ? listFor(listed) : [];
  const open = focused && list.length > 0;
  // What a key acts on: the list for the text in the field, shown or not yet.
  const current = () => (listed === typed ? list : listFor(typed));

  // At once after a pause in typing (or with now), else at the end of the pace.
  const showList = (now: boolean) => {
    const p = pace.current;
    if (p.timer !== null) clearTimeout(p.timer);
    p.timer = null;
    const wait = p.at + LIST_PACE_MS - Date.now();
    const show = () => {
      p.timer = null;
      p.at = Date.now();
      setListed(typedNow.current);
    };
    if (now || wait <= 0) show();
    else p.timer = setTimeout(show, wait);
  };

  // Only what the user typed is sent to the suggestion service, never the page's address.
  const changeTyped = (text: string, byUser: boolean) => {
    if (text === typedNow.current) return;
    typedNow.current = text;
    setTyped(text);
    setIndex(0);
    showList(!byUser);
    if (byUser) feed.change(text);
    else feed.clear();
  };

  useEffect(() => {
    ui_store.getState().setSuppressor("omnibox", open);
    if (open) native_bridge.translatePopupClose().catch(() => {});
  }, [open]);

  useEffect(
    () => () => {
      feed.dispose();
      if (blurTimer.current !== null) clearTimeout(blurTimer.current);
      if (pace.current.timer !== null) clearTimeout(pace.current.timer);
      ui_store.getState().setSuppressor("omnibox", false);
    },
    [feed],
  );

  // The page address is in the field once React has drawn it; only then can all of it be selected.
  useLayoutEffect(() => {
    if (!selectAll.current) return;
    selectAll.current = false;
    input.current?.select();
  });

  const giveUpFocus = () => input.current?.blur();

  const onFocus = () => {
    if (blurTimer.current !== null) clearTimeout(blurTimer.current);
    blurTimer.current = null;
    setFocused(true);
    // The store's tab, not this render's: a command may focus the field in the same task that
    // changed the active tab, before the toolbar has drawn it.
    const { tabs, activeId } = tab_store.getState();
    changeTyped(page_url_of(tabs.find((t) => t.id === activeId)), false);
    selectAll.current = true;
    // Drawn already when the text was unchanged; select now as well.
    input.current?.select();
  };

  const onBlur = () => {
    if (blurTimer.current !== null) clearTimeout(blurTimer.current);
    blurTimer.current = setTimeout(() => {
      blurTimer.current = null;
      setFocused(false);
    }, BLUR_DELAY_MS);
  };

  // A chosen address hands the keyboard to the page it loads, as the user then reads or scrolls it.
  const pick = (entry: SuggestionEntry) => {
    choose(entry, view.active?.id);
    focus_active_tab();
  };

  const submit = () => {
    if (typed === "" || !view.active) return;
    const url = resolve_input(typed, engine_by_id(search_store.getState().engineId));
    tab_store.getState().updateTab(view.active.id, { url, title: url });
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      const length = current().length;
      showList(true);
      setIndex((i) => Math.min(i + 1, length - 1));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      showList(true);
      setIndex((i) => Math.max(i - 1, 0));
    } else if (e.key === "Enter") {
      e.preventDefault();
      const entry = current()[index];
      if (entry) choose(entry, view.active?.id);
      else submit();
      focus_active_tab();
    } else if (e.key === "Escape") {
      giveUpFocus();
    }
  };

  const resetZoom = () => {
    const tab = view.webTab;
    if (!tab) return;
    zoom_store.getState().reset(tab.id);
    native_bridge.setZoom(tab.id, 1).catch(() => {});
  };

  const q = listed.trim();
  return (
    <div
      data-kiv-drop="address"
      className="relative mx-[0.625rem] flex h-[2.25rem] min-w-0 max-w-[1400px] flex-1 items-center gap-[0.625rem] rounded-full border border-solid px-[0.875rem]"
      style={{ background: "var(--surface)", borderColor: focused ? "var(--accent)" : "var(--border)" }}
    >
      {view.insecure ? (
        <span className="flex shrink-0" data-tooltip={t("http_not_secure")} data-kiv-security="http">
          <TriangleAlert size={12} strokeWidth={1.6} color="#e0a458" />
        </span>
      ) : view.secure ? (
        <span className="flex shrink-0" data-kiv-security="lock">
          <Lock size={12} strokeWidth={1.6} color="var(--text-dim)" />
        </span>
      ) : (
        <span className="flex shrink-0" data-kiv-security="none">
          <Globe size={12} strokeWidth={1.6} color="var(--text-dim)" />
        </span>
      )}
      <input
        ref={input}
        id={OMNIBOX_ID}
        name={OMNIBOX_ID}
        type="text"
        className="min-w-0 flex-1 border-0 bg-transparent p-0 text-[12.5px] text-[var(--text)] outline-none placeholder:text-[var(--text-dim)]"
        value={focused ? typed : view.host}
        placeholder={t("omnibox_placeholder_before") + engine.name + t("omnibox_placeholder_after")}
        spellCheck={false}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        onChange={(e) => changeTyped(e.target.value, true)}
        onFocus={onFocus}
        onBlur={onBlur}
        onKeyDown={onKeyDown}
        // A click that focuses the field would put the caret where the button comes up and undo
        // the selection of the whole address.
        onMouseDown={() => {
          keepSelection.current = document.activeElement !== input.current;
        }}
        onMouseUp={(e) => {
          if (keepSelection.current) e.preventDefault();
          keepSelection.current = false;
        }}
      />
      {view.webTab && view.zoomPercent !== 100 && (
        <button
          type="button"
          className="shrink-0 rounded-full border-0 px-[0.375rem] py-[1px] text-[10px] text-[var(--text)]"
          style={{ background: "var(--accent-soft)" }}
          data-tooltip={t("zoom_reset")}
          onClick={resetZoom}
        >
          {view.zoomPercent}%
        </button>
      )}
      <span className="shrink-0 text-[10px] uppercase opacity-50">{engine.name}</span>
      {view.host !== "" && !focused && (
        <button
          type="button"
          aria-label={t("copy_url")}
          data-tooltip={t("copy_url")}
          className="flex shrink-0 border-0 bg-transparent p-0 text-[var(--text-dim)] hover:text-[var(--text)]"
          onClick={() => void copy_text(view.pageUrl)}
        >
          <Copy size={10} strokeWidth={1.6} />
        </button>
      )}
      <SuggestionListView open={open} list={list} index={index} query={q} onHover={setIndex} onPick={pick} />
    </div>
  );
}
