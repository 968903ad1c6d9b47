import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { tab_store, type Tab } from "../tabs/tab_store";
import { ui_store } from "../shared/ui_store";
import { load_result_store } from "../tabs/load_result_store";
import { loading_store } from "../tabs/loading_store";
import { zoom_store } from "../tabs/zoom_store";
import { bookmark_store } from "../search/bookmark_store";
import { history_store } from "../search/history_store";
import { search_store } from "../search/search_store";
import { useVisitRecording } from "../search/visit_recording";
import { LIST_PACE_MS } from "./omnibox";
import { Toolbar } from "./toolbar";

const tab = (id: string, url: string, title = url): Tab => ({ id, url, title, folderId: null, pinned: false });
const PAGE = tab("p", "https://www.kiv.test/a?b=1", "Kiv page");
const NEWTAB = tab("n", "kiv://newtab", "New Tab");

let fake: ReturnType<typeof install_fake_ipc>;
let fetchAnswer: (args: Record<string, unknown>) => unknown;

const utf8_base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
const json = (value: unknown) => () => ({ status: 200, statusText: "OK", url: "", headers: [], body: utf8_base64(JSON.stringify(value)) });

function open(tabs: Tab[], activeId = tabs[0].id) {
  tab_store.setState({ tabs, activeId });
}
const field = () => document.getElementById("kiv-omnibox") as HTMLInputElement;
const rows = () => screen.queryAllByRole("option").map((o) => o.textContent);
const kinds = () => screen.queryAllByRole("option").map((o) => o.getAttribute("data-kind"));
const active = () => tab_store.getState().tabs.find((t) => t.id === tab_store.getState().activeId)!;
const settle = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const focus = () => act(() => field().focus());
const type = (text: string) => act(() => void fireEvent.change(field(), { target: { value: text } }));
const key = (k: string) => act(() => void fireEvent.keyDown(field(), { key: k }));

beforeEach(() => {
  vi.useFakeTimers();
  fetchAnswer = json(["", []]);
  fake = install_fake_ipc((cmd, args) => (cmd === "http.fetch" ? fetchAnswer(args ?? {}) : null));
  ui_store.setState({ suppressors: [], suppressed: false, sidebarHidden: false, findOpen: false });
  loading_store.setState({ loading: {} });
  load_result_store.setState({ failed: {}, secure: {} });
  zoom_store.setState({ zoom: {} });
  bookmark_store.setState({ bookmarks: [] });
  history_store.setState({ entries: [] });
  search_store.setState({ engineId: "duckduckgo" });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

describe("address field", () => {
  test("focusing on a web page selects its whole address and parks the page; Enter goes there", async () => {
    open([PAGE]);
    render(<Toolbar />);
    expect(field().value).toBe("kiv.test");
    expect(field().placeholder).toBe("Search DuckDuckGo or type an address");
    await focus();
    expect(field().value).toBe(PAGE.url);
    expect([field().selectionStart, field().selectionEnd]).toEqual([0, PAGE.url.length]);
    expect(kinds()[0]).toBe("url");
    expect(ui_store.getState().suppressors).toEqual(["omnibox"]);
    expect(fake.calls.some((c) => c.cmd === "translate_popup_close")).toBe(true);

    await key("Enter");
    expect(active()).toMatchObject({ url: PAGE.url, title: PAGE.url });
    expect(document.activeElement).not.toBe(field());
    expect(fake.calls.filter((c) => c.cmd === "webview_focus").map((c) => c.args)).toEqual([{ label: PAGE.id }]);
    await settle(149);
    expect(ui_store.getState().suppressors).toEqual(["omnibox"]);
    await settle(1);
    expect(ui_store.getState().suppressors).toEqual([]);
    expect(field().value).toBe("kiv.test");
  });

  test("on the new-tab page the list opens with the first typed character", async () => {
    open([NEWTAB]);
    render(<Toolbar />);
    expect(field().value).toBe("");
    await focus();
    expect(rows()).toEqual([]);
    expect(ui_store.getState().suppressed).toBe(false);
    await type("k");
    expect(kinds()).toEqual(["search"]);
    expect(ui_store.getState().suppressors).toEqual(["omnibox"]);
    await settle(1000);
    expect(fake.calls.some((c) => c.cmd === "http.fetch")).toBe(false);
    await type("kiv://settings");
    await key("Enter");
    expect(active()).toMatchObject({ url: "kiv://settings", title: "kiv://settings" });
  });

  test("a search with blanks and a percent sign goes to the engine's page, correctly encoded", async () => {
    open([NEWTAB]);
    search_store.getState().setEngine("google");
    render(<Toolbar />);
    await focus();
    await type("  50% off ёлки ");
    await key("Enter");
    expect(active().url).toBe("https://www.google.com/search?q=50%25%20off%20%D1%91%D0%BB%D0%BA%D0%B8");
  });

  test("blank text keeps the list closed and Enter searches for nothing", async () => {
    open([NEWTAB]);
    render(<Toolbar />);
    await focus();
    await type("   ");
    expect(rows()).toEqual([]);
    await key("Enter");
    expect(active().url).toBe("https://duckduckgo.com/?q=");
  });

  test("suggestions arrive after the pause; arrows move within the list; a press chooses", async () => {
    open([NEWTAB, tab("o", "https://kiwi.test/", "Kiwi shop")]);
    fetchAnswer = json(["kiwi", ["kiwi", "Kiwi Bird", "kiwi fruit"]]);
    render(<Toolbar />);
    await focus();
    await type("kiwi");
    expect(kinds()).toEqual(["search", "tab"]);
    await settle(180);
    const sent = fake.calls.filter((c) => c.cmd === "http.fetch");
    expect(sent.map((c) => c.args?.url)).toEqual(["https://duckduckgo.com/ac/?q=kiwi&type=list"]);
    expect(rows()).toEqual(["kiwiDuckDuckGo", "Kiwi BirdDuckDuckGo", "kiwi fruitDuckDuckGo", "Kiwi shopkiwi.test/"]);

    const selected = () => screen.getAllByRole("option").findIndex((o) => o.getAttribute("aria-selected") === "true");
    await key("ArrowUp");
    expect(selected()).toBe(0);
    for (let i = 0; i < 6; i++) await key("ArrowDown");
    expect(selected()).toBe(3);
    await type("kiwi ");
    expect(selected()).toBe(0);
    await act(() => void fireEvent.mouseEnter(screen.getAllByRole("option")[2]));
    expect(selected()).toBe(2);

    const press = fireEvent.mouseDown(screen.getAllByRole("option")[3]);
    expect(press).toBe(false); // the press keeps the focus in the field
    expect(tab_store.getState().activeId).toBe("o");
    expect(tab_store.getState().tabs[0].url).toBe("kiv://newtab");
  });

  test("choosing a suggestion sets the tab's address and title", async () => {
    open([NEWTAB]);
    fetchAnswer = json(["ki", ["kiwi pie"]]);
    render(<Toolbar />);
    await focus();
    await type("ki");
    await settle(180);
    await key("ArrowDown");
    await key("Enter");
    expect(active()).toMatchObject({ url: "https://duckduckgo.com/?q=kiwi%20pie", title: "kiwi pie" });
  });

  test.each([
    ["down", () => { throw "connection refused"; }],
    ["slow", () => new Promise(() => {})],
    ["not JSON", () => ({ status: 200, statusText: "", url: "", headers: [], body: btoa("<html>") })],
    ["an error", () => ({ status: 500, statusText: "", url: "", headers: [], body: "" })],
  ])("a suggestion service that is %s never stops typing", async (_n, answer) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fetchAnswer = answer;
    open([NEWTAB]);
    history_store.setState({ entries: [{ url: "https://abc.test/", title: "ABC", visitedAt: Date.now(), visits: 1 }] });
    render(<Toolbar />);
    await focus();
    for (const text of ["ab", "abc", "abcd", "abc"]) {
      await type(text);
      await settle(200);
    }
    expect(field().value).toBe("abc");
    expect(kinds()).toEqual(["search", "history"]);
  });

  test("Escape gives up the focus; unmounting releases the suppressors", async () => {
    open([PAGE]);
    const { unmount } = render(<Toolbar />);
    await focus();
    ui_store.getState().setSuppressor("chrome-popup", true);
    await key("Escape");
    expect(document.activeElement).not.toBe(field());
    unmount();
    expect(ui_store.getState().suppressors).toEqual([]);
  });

  test("keys that come quickly show in the field at once and in the list at its pace; Enter takes the field's text", async () => {
    open([NEWTAB]);
    render(<Toolbar />);
    await focus();
    await type("k");
    expect(rows()).toEqual(["kDuckDuckGo"]);
    await settle(50);
    await type("ki");
    await settle(50);
    await type("kiv");
    expect(field().value).toBe("kiv");
    expect(rows()).toEqual(["kDuckDuckGo"]);
    await settle(LIST_PACE_MS - 100);
    expect(rows()).toEqual(["kivDuckDuckGo"]);
    await type("kiv.test");
    expect(rows()).toEqual(["kivDuckDuckGo"]);
    await key("Enter");
    expect(active().url).toBe("https://kiv.test");
  });
});

describe("toolbar buttons", () => {
  test("navigation runs in the web tab only; reload turns into stop while loading", async () => {
    open([NEWTAB, PAGE]);
    render(<Toolbar />);
    for (const name of ["Back", "Forward", "Reload"]) fireEvent.click(screen.getByRole("button", { name }));
    const navigation = () => fake.calls.filter((c) => c.cmd.startsWith("webview_")).map((c) => [c.cmd, c.args]);
    expect(navigation()).toEqual([]);
    act(() => tab_store.getState().setActive("p"));
    for (const name of ["Back", "Forward", "Reload"]) fireEvent.click(screen.getByRole("button", { name }));
    act(() => loading_store.getState().setLoading("p", true));
    expect(document.querySelector("[data-kiv-loading-strip]")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(navigation()).toEqual([
      ["webview_go_back", { label: "p" }],
      ["webview_go_forward", { label: "p" }],
      ["webview_reload", { label: "p", fromNetwork: false }],
      ["webview_stop", { label: "p" }],
    ]);
  });

  test("the bookmark star: hidden on the new-tab page, shown on settings, toggles the page", async () => {
    open([NEWTAB, tab("s", "kiv://settings", "Settings"), PAGE]);
    render(<Toolbar />);
    expect(screen.queryByRole("button", { name: "Bookmark this page" })).toBeNull();
    act(() => tab_store.getState().setActive("s"));
    fireEvent.click(screen.getByRole("button", { name: "Bookmark this page" }));
    expect(bookmark_store.getState().bookmarks.map((b) => [b.url, b.title])).toEqual([["kiv://settings", "Settings"]]);
    expect(screen.getByRole("button", { name: "Bookmarked" })).toBeTruthy();
    act(() => tab_store.getState().setActive("p"));
    fireEvent.click(screen.getByRole("button", { name: "Bookmark this page" }));
    fireEvent.click(screen.getByRole("button", { name: "Bookmarked" }));
    expect(bookmark_store.getState().bookmarks.map((b) => b.url)).toEqual(["kiv://settings"]);
  });

  test("zoom badge, security state and copy button", async () => {
    const plain = tab("h", "HTTP://plain.test/x", "Plain");
    open([plain]);
    render(<Toolbar />);
    expect(document.querySelector("[data-kiv-security]")!.getAttribute("data-kiv-security")).toBe("http");
    expect(screen.queryByText("100%")).toBeNull();
    act(() => zoom_store.getState().setZoom("h", 1.25));
    fireEvent.click(screen.getByText("125%"));
    expect(zoom_store.getState().zoom.h).toBe(1);
    expect(fake.calls.filter((c) => c.cmd === "webview_set_zoom").map((c) => c.args)).toEqual([{ label: "h", factor: 1 }]);
    expect(screen.queryByText("125%")).toBeNull();

    expect(screen.getByRole("button", { name: "Copy URL" })).toBeTruthy();
    await focus();
    expect(screen.queryByRole("button", { name: "Copy URL" })).toBeNull();
    act(() => tab_store.setState({ tabs: [plain, PAGE], activeId: "p" }));
    const security = () => document.querySelector("[data-kiv-security]")!.getAttribute("data-kiv-security");
    // An https address alone earns no padlock: only its page having come with a trusted certificate.
    expect(security()).toBe("none");
    act(() => load_result_store.getState().finish("p", { url: PAGE.url, secure: true }));
    expect(security()).toBe("lock");
    act(() => tab_store.getState().updateTab("p", { url: "https://www.kiv.test/other#x" }));
    expect(security()).toBe("lock");
    act(() => tab_store.getState().updateTab("p", { url: "https://elsewhere.test/" }));
    expect(security()).toBe("none");
    const failure = { url: "https://elsewhere.test/", reason: "certificate", detail: "" } as const;
    act(() => load_result_store.getState().finish("p", { url: failure.url, secure: true, failure }));
    expect(security()).toBe("none");
  });

  test("the page's buttons, then downloads, tunnel and AI; the AI button toggles the panel", async () => {
    const onToggleAI = vi.fn();
    open([PAGE]);
    render(<Toolbar onToggleAI={onToggleAI} />);
    const tips = [...document.querySelectorAll("button[data-tooltip]")].map((b) => b.getAttribute("data-tooltip"));
    expect(tips).toEqual(["Copy URL", "Bookmark this page", "Translate page", "Downloads", "Kiv VPN", "Kiv AI (Ctrl+J)"]);
    fireEvent.click(screen.getByRole("button", { name: "Kiv AI (Ctrl+J)" }));
    expect(onToggleAI).toHaveBeenCalledTimes(1);
  });

  test("a tab change closes the find bar", async () => {
    open([NEWTAB, PAGE]);
    render(<Toolbar />);
    act(() => ui_store.getState().setFindOpen(true));
    act(() => tab_store.getState().setActive("p"));
    expect(ui_store.getState().findOpen).toBe(false);
  });
});

describe("visit recording", () => {
  function Recorder() {
    useVisitRecording();
    return null;
  }
  test("at start, on address and title changes and on switching tabs; an address-then-title pair is one visit", async () => {
    const other = tab("o", "https://other.test/", "Other");
    open([PAGE, NEWTAB, other]);
    render(<Recorder />);
    const seen = () => history_store.getState().entries.map((e) => [e.url, e.title, e.visits]);
    expect(seen()).toEqual([[PAGE.url, "Kiv page", 1]]);
    act(() => tab_store.getState().updateTab("p", { url: "https://kiv.test/next" }));
    act(() => tab_store.getState().updateTab("p", { title: "Next" }));
    expect(seen()[0]).toEqual(["https://kiv.test/next", "Next", 1]);
    act(() => tab_store.getState().setActive("n"));
    act(() => tab_store.getState().setActive("o"));
    expect(seen().map((e) => e[0])).toEqual(["https://other.test/", "https://kiv.test/next", PAGE.url]);
  });
});
