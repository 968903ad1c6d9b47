import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { ui_store } from "../shared/ui_store";
import { tab_store, type Tab } from "../tabs/tab_store";
import { FindBar } from "./find_bar";
import { CLEAR_SELECTION_SCRIPT, find_script } from "./find_search";
import { Toolbar } from "./toolbar";

const tab = (id: string, url: string): Tab => ({ id, url, title: id, folderId: null, pinned: false });

let fake: ReturnType<typeof install_fake_ipc>;
const evals = () => fake.calls.filter((c) => c.cmd === "webview_eval").map((c) => [c.args?.label, c.args?.js]);
// The newest bar's input: a bar that is leaving may still be in the document.
const input = () => [...document.querySelectorAll<HTMLInputElement>("[data-kiv-find-bar] input")].at(-1)!;
const type = (text: string) => act(() => void fireEvent.change(input(), { target: { value: text } }));
const key = (k: string, shiftKey = false) => {
  const e = new KeyboardEvent("keydown", { key: k, shiftKey, bubbles: true, cancelable: true });
  act(() => void input().dispatchEvent(e));
  return e.defaultPrevented;
};
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const search = (q: string, backward: boolean, fresh: boolean) => ["p", find_script(q, backward, fresh)];

beforeEach(() => {
  vi.useFakeTimers();
  fake = install_fake_ipc(() => null);
  ui_store.setState({ suppressors: [], suppressed: false, findOpen: false });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
});

describe("find script", () => {
  test.each([
    ["  word ", false, true, `(function(){try{var s=window.getSelection();if(s)s.removeAllRanges();window.find("word",false,false,true,false,true,false);}catch(e){}})();`],
    ["word", true, false, `(function(){try{window.find("word",false,true,true,false,true,false);}catch(e){}})();`],
    [`a"b\\c</script>`, false, false, `(function(){try{window.find("a\\"b\\\\c</script>",false,false,true,false,true,false);}catch(e){}})();`],
    ["   ", false, true, null],
    ["", true, false, null],
  ])("%j backward=%s fresh=%s", (q, backward, fresh, js) => {
    expect(find_script(q, backward, fresh)).toBe(js);
  });
});

describe("find bar", () => {
  test("typing runs one fresh search 200 ms after the last keystroke; blanks search nothing", async () => {
    render(<FindBar label="p" onClose={() => {}} />);
    expect(document.activeElement).toBe(input());
    expect(input().placeholder).toBe("Find on page…");
    await type("w");
    await wait(100);
    await type("wo");
    await wait(100);
    await type("wor");
    await wait(199);
    expect(evals()).toEqual([]);
    await wait(1);
    expect(evals()).toEqual([search("wor", false, true)]);
    await type("   ");
    await wait(1000);
    expect(key("Enter")).toBe(true);
    expect(evals()).toHaveLength(1);
  });

  test("Enter and Shift+Enter, the buttons, and Escape", async () => {
    const onClose = vi.fn();
    render(<FindBar label="p" onClose={onClose} />);
    await type("word");
    await wait(200);
    expect(key("Enter")).toBe(true);
    key("Enter", true);
    fireEvent.click(screen.getByRole("button", { name: "Previous match" }));
    fireEvent.click(screen.getByRole("button", { name: "Next match" }));
    expect(evals()).toEqual([
      search("word", false, true),
      search("word", false, false),
      search("word", true, false),
      search("word", true, false),
      search("word", false, false),
    ]);
    expect(onClose).not.toHaveBeenCalled();
    expect(key("Escape")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Close find" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  test("leaving or changing tabs cancels the pending search and clears the selection where it searched", async () => {
    const { rerender, unmount } = render(<FindBar label="p" onClose={() => {}} />);
    await type("word");
    rerender(<FindBar label="q" onClose={() => {}} />);
    await wait(500);
    expect(evals()).toEqual([["p", CLEAR_SELECTION_SCRIPT]]);
    await type("other");
    unmount();
    await wait(500);
    expect(evals()).toEqual([
      ["p", CLEAR_SELECTION_SCRIPT],
      ["q", CLEAR_SELECTION_SCRIPT],
    ]);
  });
});

describe("in the toolbar", () => {
  test("shown for a web page while find is open; Escape closes it, and it opens again empty", async () => {
    tab_store.setState({ tabs: [tab("n", "kiv://newtab"), tab("p", "https://site.test/")], activeId: "p" });
    render(<Toolbar />);
    expect(input()).toBeUndefined();
    act(() => ui_store.getState().setFindOpen(true));
    expect(document.activeElement).toBe(input());
    await type("word");
    key("Escape");
    expect(ui_store.getState().findOpen).toBe(false);
    await wait(1000);
    expect(evals()).toEqual([["p", CLEAR_SELECTION_SCRIPT]]);
    act(() => ui_store.getState().setFindOpen(true));
    expect(input().value).toBe("");

    // A page that turns into an internal one takes the bar away; internal pages never show it.
    act(() => tab_store.getState().updateTab("p", { url: "kiv://settings" }));
    expect(ui_store.getState().findOpen).toBe(false);
    act(() => tab_store.getState().setActive("n"));
    const bars = document.querySelectorAll("[data-kiv-find-bar]").length;
    act(() => ui_store.getState().setFindOpen(true));
    expect(document.querySelectorAll("[data-kiv-find-bar]").length).toBe(bars);
  });
});
