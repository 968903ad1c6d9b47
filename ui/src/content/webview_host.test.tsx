import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { ContentArea } from "./content_area";
import { is_glass_exempt } from "./glass_exempt_domains";
import { RELAYOUT_SCRIPT, usePageLoadEvents } from "./page_load";
import { usePageCrashEvents } from "./page_crash";
import { crash_store } from "../tabs/crash_store";
import { load_result_store } from "../tabs/load_result_store";
import { install_fake_ipc } from "../test/fake_ipc";
import { tab_store, type Tab } from "../tabs/tab_store";
import { ui_store } from "../shared/ui_store";
import { loading_store } from "../tabs/loading_store";
import { zoom_store } from "../tabs/zoom_store";
import { theme_store } from "../theme/theme_store";
import { locale_store } from "../texts/locale_store";
import { PopupButtons } from "../toolbar/popup_buttons";
import { popup_control } from "../popups/popup_control";
import { tunnel_action } from "../popups/tunnel_button";
import { privacy_store } from "../privacy/privacy_store";
import { TUNNEL_SETTLE_MS, usePrivacySync } from "../privacy/privacy_sync";
import { RECREATE_PAUSE_MS } from "./webview_host_core";

const AREA = { x: 240, y: 80, width: 1000, height: 700 };
const PARKED = { x: -100000, y: -100000, width: 1000, height: 700 };
let area: { left: number; top: number; width: number; height: number };
let fake: ReturnType<typeof install_fake_ipc>;
let fail: Record<string, string>;
let held: Record<string, Promise<unknown>>;

const web = (n: number | string, url = `https://site${n}.test/`): Tab => ({
  id: `t${n}`,
  title: "",
  url,
  folderId: null,
  pinned: false,
});

function open(tabs: Tab[], activeId = tabs[0].id) {
  tab_store.setState({ tabs, activeId });
}

// The commands that reached the bridge, as [command, label, rest of the arguments].
function sent(...cmds: string[]) {
  return fake.calls
    .filter((c) => cmds.length === 0 || cmds.includes(c.cmd))
    .map((c) => {
      const { label, ...rest } = c.args ?? {};
      return [c.cmd, label, rest] as const;
    });
}
const bounds = (label: string) =>
  sent("webview_set_bounds")
    .filter((c) => c[1] === label)
    .map((c) => c[2]);
const settle = (ms = 50) => act(() => vi.advanceTimersByTimeAsync(ms));
const activate = async (id: string) => {
  act(() => tab_store.getState().setActive(id));
  await settle();
};
function Harness() {
  usePageLoadEvents();
  usePageCrashEvents();
  return <ContentArea />;
}

beforeEach(() => {
  vi.useFakeTimers();
  area = { left: AREA.x, top: AREA.y, width: AREA.width, height: AREA.height };
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(
    () => ({ ...area, x: area.left, y: area.top, right: 0, bottom: 0, toJSON() {} }) as DOMRect,
  );
  fail = {};
  held = {};
  fake = install_fake_ipc((cmd) => {
    if (fail[cmd]) throw fail[cmd];
    return held[cmd] ?? null;
  });
  ui_store.setState({ suppressors: [], suppressed: false, rightInset: 0 });
  loading_store.setState({ loading: {} });
  zoom_store.setState({ zoom: {} });
  crash_store.setState({ crashed: {} });
  load_result_store.setState({ failed: {}, secure: {} });
  theme_store.setState({ glassSites: true });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

describe("showing and parking", () => {
  test("a first activation creates the page at the page area and nudges it; another tab parks it", async () => {
    open([web(1), web(2)]);
    render(<ContentArea />);
    await settle();
    expect(sent()).toEqual([
      ["webview_create", "t1", { url: "https://site1.test/", ...AREA, glass: true, adblock: true, proxy: false }],
      ["webview_set_bounds", "t1", AREA],
      ["webview_set_bounds", "t1", { ...AREA, height: 699 }],
      ["webview_set_bounds", "t1", AREA],
    ]);
    await activate("t2");
    expect(bounds("t1").at(-1)).toEqual(PARKED);
    expect(sent("webview_create").map((c) => c[1])).toEqual(["t1", "t2"]);
    // Back to a live page: one placement and its nudge, no reload.
    await activate("t1");
    expect(bounds("t1").slice(-3)).toEqual([AREA, { ...AREA, height: 699 }, AREA]);
    expect(bounds("t2").at(-1)).toEqual(PARKED);
    expect(sent("webview_create", "webview_navigate")).toHaveLength(2);
  });

  test("the seventh live page evicts the least recently activated; the evicted tab comes back at its current address", async () => {
    const tabs = [1, 2, 3, 4, 5, 6, 7].map((n) => web(n));
    open(tabs);
    render(<ContentArea />);
    await settle();
    for (const t of tabs.slice(1, 6)) await activate(t.id);
    expect(sent("webview_destroy")).toEqual([]);
    await activate("t7");
    expect(sent("webview_create", "webview_destroy").slice(-2).map((c) => [c[0], c[1]])).toEqual([
      ["webview_create", "t7"],
      ["webview_destroy", "t1"],
    ]);
    act(() => tab_store.getState().updateTab("t1", { url: "https://moved.test/" }));
    await settle();
    await activate("t1");
    expect(sent("webview_create", "webview_destroy").slice(-2)).toEqual([
      ["webview_create", "t1", { url: "https://moved.test/", ...AREA, glass: true, adblock: true, proxy: false }],
      ["webview_destroy", "t2", {}],
    ]);
    expect(bounds("t1").at(-1)).toEqual(AREA);
  });

  test("tabs switched faster than creates are answered keep six live pages, the six activated last", async () => {
    // The engine takes 300 ms for every create; the user moves on every 20 ms.
    fake.uninstall();
    const alive = new Set<string>();
    let most = 0;
    fake = install_fake_ipc((cmd, args) => {
      const label = String(args?.label);
      if (cmd === "webview_destroy") alive.delete(label);
      if (cmd !== "webview_create") return null;
      alive.add(label);
      most = Math.max(most, alive.size);
      return new Promise<null>((r) => setTimeout(() => r(null), 300));
    });
    const tabs = Array.from({ length: 12 }, (_, i) => web(i + 1));
    open([{ ...web("n", "kiv://newtab") }, ...tabs]);
    render(<ContentArea />);
    await settle();
    for (const t of tabs) {
      act(() => tab_store.getState().setActive(t.id));
      await settle(20);
    }
    await settle(12 * 400);
    expect(sent("webview_create")).toHaveLength(12);
    expect([...alive].sort()).toEqual(["t10", "t11", "t12", "t7", "t8", "t9"]);
    // A create answers before the destroy that makes room for it.
    expect(most).toBe(7);
    expect(bounds("t12").at(-1)).toEqual(AREA);
    for (const t of ["t7", "t8", "t9", "t10", "t11"]) expect(bounds(t).at(-1)).toEqual(PARKED);
    // The order is the order of activation, whatever order the answers came in: t7 goes first.
    act(() => tab_store.getState().setActive("t1"));
    await settle(400);
    expect([...alive].sort()).toEqual(["t1", "t10", "t11", "t12", "t8", "t9"]);
  });

  test("suppressed: the page parks behind a frosted placeholder and comes back when the overlay closes", async () => {
    open([web(1)]);
    const { container } = render(<ContentArea />);
    await settle();
    const placeholder = () => container.querySelector("#kiv-content-area > .chrome.sec-content.pointer-events-none");
    expect(placeholder()).toBeNull();
    act(() => ui_store.getState().setSuppressor("palette", true));
    await settle();
    expect(bounds("t1").at(-1)).toEqual(PARKED);
    expect(placeholder()).not.toBeNull();
    act(() => ui_store.getState().setSuppressor("palette", false));
    await settle();
    expect(bounds("t1").slice(-3)).toEqual([AREA, { ...AREA, height: 699 }, AREA]);
    expect(placeholder()).toBeNull();
  });

  test("a page shown by a newer run while it was still being created is placed once it exists", async () => {
    let created!: () => void;
    fake.uninstall();
    fake = install_fake_ipc((cmd) =>
      cmd === "webview_create" ? new Promise<null>((r) => (created = () => r(null))) : null,
    );
    ui_store.getState().setSuppressor("omnibox", true);
    open([web(1)]);
    render(<ContentArea />);
    await settle();
    expect(sent("webview_create")[0][2]).toMatchObject(PARKED);
    act(() => ui_store.getState().setSuppressor("omnibox", false));
    await settle();
    // Sent before the view existed, the engine would refuse them: they wait for it.
    expect(bounds("t1")).toEqual([]);
    act(() => created());
    await settle(200);
    expect(bounds("t1")).toEqual([AREA, { ...AREA, height: 699 }, AREA]);
  });

  test("a page parked by a newer run while it was still being created is parked once it exists", async () => {
    let created!: () => void;
    fake.uninstall();
    fake = install_fake_ipc((cmd) =>
      cmd === "webview_create" ? new Promise<null>((r) => (created = () => r(null))) : null,
    );
    open([web(1), web(2, "kiv://newtab")]);
    render(<ContentArea />);
    await settle();
    // Switched to an internal page at once: the web page's creation is still unanswered.
    await activate("t2");
    expect(bounds("t1")).toEqual([]);
    act(() => created());
    await settle(200);
    expect(bounds("t1")).toEqual([PARKED]);
  });

  test("a page created while suppressed and unmeasurable is parked at 1280 x 800", async () => {
    area = { left: 0, top: 0, width: 50, height: 50 };
    ui_store.getState().setSuppressor("onboarding", true);
    open([web(1)]);
    render(<ContentArea />);
    await settle();
    expect(sent()).toEqual([
      ["webview_create", "t1", { url: "https://site1.test/", x: -100000, y: -100000, width: 1280, height: 800, glass: true, adblock: true, proxy: false }],
    ]);
  });

  test("a page area too small or too high creates nothing; a size change alone doesn't, the next run does", async () => {
    for (const a of [{ left: 0, top: 80, width: 99, height: 700 }, { left: 0, top: 59, width: 900, height: 700 }]) {
      area = a;
      open([web(1), web(2)]);
      const { unmount } = render(<ContentArea />);
      await settle(400);
      expect(sent()).toEqual([]);
      unmount();
    }
    area = { left: AREA.x, top: AREA.y, width: AREA.width, height: AREA.height };
    open([web(1), web(2)]);
    area.width = 99;
    render(<ContentArea />);
    await settle();
    area.width = AREA.width;
    await settle(400);
    expect(sent("webview_create")).toEqual([]);
    await activate("t2");
    expect(sent("webview_create").map((c) => c[1])).toEqual(["t2"]);
  });

  test("a switch back before the nudge's frame leaves the old page parked", async () => {
    open([web(1), web(2)]);
    render(<ContentArea />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    act(() => tab_store.getState().setActive("t2"));
    await settle();
    expect(bounds("t1").at(-1)).toEqual(PARKED);
    expect(bounds("t2").at(-1)).toEqual(AREA);
  });

  test("a park waits until the page's unanswered placement has been answered", async () => {
    fake.uninstall();
    fake = install_fake_ipc();
    const answered = new Set<object>();
    const answer = (cmd?: string) => {
      for (const c of fake.calls) {
        if (answered.has(c) || (cmd !== undefined && c.cmd !== cmd)) continue;
        answered.add(c);
        c.resolve(null);
      }
    };
    open([web(1), web(2)]);
    const { unmount } = render(<ContentArea />);
    try {
      await settle();
      answer("webview_create");
      await settle();
      expect(bounds("t1")).toEqual([AREA]);
      act(() => tab_store.getState().setActive("t2"));
      await settle();
      answer("webview_create");
      await settle();
      expect(bounds("t2")).toEqual([AREA]);
      expect(bounds("t1")).toEqual([AREA]);
      answer("webview_set_bounds");
      await settle();
      expect(bounds("t1")).toEqual([AREA, PARKED]);
    } finally {
      // The web-view queue is shared: nothing may stay unanswered behind this test.
      unmount();
      for (let i = 0; i < 5; i++) {
        answer();
        await settle();
      }
    }
  });

  test("the right inset and layout changes move the shown page without a nudge", async () => {
    open([web(1)]);
    render(<ContentArea />);
    await settle();
    const before = bounds("t1").length;
    act(() => ui_store.getState().setRightInset(300));
    expect(bounds("t1").at(-1)).toEqual({ ...AREA, width: 700 });
    act(() => ui_store.getState().setRightInset(5000));
    await settle(0);
    expect(bounds("t1").at(-1)).toEqual({ ...AREA, width: 120 });
    act(() => ui_store.getState().setRightInset(0));
    area.height = 650;
    await settle(200);
    expect(bounds("t1").slice(before)).toEqual([
      { ...AREA, width: 700 },
      { ...AREA, width: 120 },
      AREA,
      { ...AREA, height: 650 },
    ]);
  });

  test("the poll catches a moved page area without asking for frames, and rests while the window is hidden", async () => {
    open([web(1)]);
    render(<ContentArea />);
    await settle(500);
    const frames = vi.spyOn(window, "requestAnimationFrame");
    const before = bounds("t1").length;
    await settle(1500);
    expect(frames).not.toHaveBeenCalled();
    expect(bounds("t1")).toHaveLength(before);

    area.left = 300;
    await settle(150);
    expect(bounds("t1").slice(before)).toEqual([{ ...AREA, x: 300 }]);

    // Hidden, not even a timer of the poll's is left to wake the page; back in view, it measures
    // at once.
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    area.left = 320;
    await settle(1500);
    expect(bounds("t1")).toHaveLength(before + 1);
    expect(vi.getTimerCount()).toBe(0);
    visibility.mockReturnValue("visible");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await settle(0);
    expect(bounds("t1").at(-1)).toEqual({ ...AREA, x: 320 });
    area.left = 340;
    await settle(150);
    expect(bounds("t1").at(-1)).toEqual({ ...AREA, x: 340 });
    expect(frames).not.toHaveBeenCalled();
  });

  test("closing a tab destroys its page and clears its loading flag; unmounting destroys the rest", async () => {
    open([web(1), web(2)]);
    const { unmount } = render(<ContentArea />);
    await settle();
    await activate("t2");
    act(() => loading_store.getState().setLoading("t1", true));
    act(() => tab_store.getState().closeTab("t1"));
    await settle();
    expect(sent("webview_destroy").map((c) => c[1])).toEqual(["t1"]);
    expect(loading_store.getState().loading.t1).toBe(false);
    unmount();
    await settle();
    expect(sent("webview_destroy").map((c) => c[1])).toEqual(["t1", "t2"]);
  });

  test("an internal page parks every live page", async () => {
    open([web(1), { ...web(2), url: "kiv://elsewhere" }]);
    render(<ContentArea />);
    await settle();
    await activate("t2");
    expect(bounds("t1").at(-1)).toEqual(PARKED);
    expect(sent("webview_create").map((c) => c[1])).toEqual(["t1"]);
  });

  test("a failed create is logged and tried again by the next run", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fail.webview_create = "no window";
    open([web(1), web(2)]);
    render(<ContentArea />);
    await settle();
    expect(error).toHaveBeenCalledWith("[Kiv] webview_create failed", "no window");
    expect(bounds("t1")).toEqual([]);
    delete fail.webview_create;
    act(() => tab_store.getState().updateTab("t2", { title: "x" }));
    await settle();
    expect(sent("webview_create").map((c) => c[1])).toEqual(["t1", "t1"]);
    expect(bounds("t1").at(-1)).toEqual(AREA);
  });
});

describe("glass", () => {
  test("a change re-creates the active page 800 ms plus 120 ms later at the same address; a double toggle nothing", async () => {
    open([web(1)]);
    const { container } = render(<ContentArea />);
    await settle();
    const host = container.querySelector<HTMLElement>("[data-kiv-webview-host]")!;
    expect(host.style.background).toBe("transparent");

    act(() => theme_store.getState().setGlassSites(false));
    act(() => theme_store.getState().setGlassSites(true));
    await settle(1500);
    expect(sent("webview_destroy", "webview_create")).toHaveLength(1);

    act(() => theme_store.getState().setGlassSites(false));
    expect(host.style.background).toBe("var(--webview-page)");
    await settle(799);
    expect(sent("webview_destroy")).toEqual([]);
    await settle(1);
    expect(sent("webview_destroy")).toHaveLength(1);
    await settle(119);
    expect(sent("webview_create")).toHaveLength(1);
    await settle(1);
    expect(sent("webview_create").at(-1)).toEqual([
      "webview_create",
      "t1",
      { url: "https://site1.test/", ...AREA, glass: false, adblock: true, proxy: false },
    ]);
  });

  test.each([
    ["https://figma.com/file/1", true],
    ["https://www.figma.com/", true],
    ["https://app.figma.com/", true],
    ["https://www.app.figma.com/", true],
    ["HTTPS://WWW.FIGMA.COM/", true],
    ["https://web.telegram.org/k/", true],
    ["https://notfigma.com/", false],
    ["https://figma.com.example.test/", false],
    ["https://www.example.test/figma.com", false],
    ["not a url", false],
  ])("%s exempt: %s", (url, exempt) => {
    expect(is_glass_exempt(url)).toBe(exempt);
  });

  test("following a link to an exempt site re-creates the page without glass and navigates nothing", async () => {
    open([web(1)]);
    render(<Harness />);
    await settle();
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: true, url: "https://www.figma.com/file/2" }));
    await settle(200);
    expect(sent("webview_navigate")).toEqual([]);
    expect(sent("webview_destroy", "webview_create").slice(-2)).toEqual([
      ["webview_destroy", "t1", {}],
      ["webview_create", "t1", { url: "https://www.figma.com/file/2", ...AREA, glass: false, adblock: true, proxy: false }],
    ]);
  });
});

describe("page loads", () => {
  test("navigating inside the page moves the tab's address and sends no navigate; a typed address does", async () => {
    open([web(1)]);
    render(<Harness />);
    await settle();
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: true, url: "https://site1.test/next" }));
    expect(loading_store.getState().loading.t1).toBe(true);
    expect(tab_store.getState().tabs[0].url).toBe("https://site1.test/next");
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: false, url: "https://site1.test/next" }));
    await settle();
    expect(loading_store.getState().loading.t1).toBe(false);
    expect(sent("webview_navigate")).toEqual([]);

    act(() => tab_store.getState().updateTab("t1", { url: "https://typed.test/" }));
    await settle();
    expect(sent("webview_navigate")).toEqual([["webview_navigate", "t1", { url: "https://typed.test/" }]]);
    // An address no tab stands for (a data: page, the engine's about:blank) doesn't replace the
    // tab's; an about: page the page went to does, and the page is not sent there again.
    for (const url of ["data:text/html,x", "about:blank", "about:blank#x", "about:srcdoc"]) {
      act(() => fake.fire("kiv-page-load", { label: "t1", loading: true, url }));
      expect(tab_store.getState().tabs[0].url).toBe("https://typed.test/");
    }
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: false, url: "about:kiv-nowhere" }));
    await settle();
    expect(tab_store.getState().tabs[0].url).toBe("about:kiv-nowhere");
    expect(sent("webview_navigate")).toHaveLength(1);
    expect(sent("webview_destroy")).toEqual([]);
  });

  test("an address change within the page moves the tab's address, with no loading state and no navigate", async () => {
    open([web(1)]);
    render(<Harness />);
    await settle();
    for (const url of ["https://site1.test/pushed", "https://site1.test/pushed#part"]) {
      act(() => fake.fire("kiv-page-address", { label: "t1", url }));
      expect(tab_store.getState().tabs[0].url).toBe(url);
    }
    act(() => fake.fire("kiv-page-address", { label: "t1", url: "data:text/html,x" }));
    await settle();
    expect(tab_store.getState().tabs[0].url).toBe("https://site1.test/pushed#part");
    expect(loading_store.getState().loading).toEqual({});
    expect(sent("webview_navigate", "webview_eval")).toEqual([]);
  });

  test("a navigate still waiting for its answer is not sent again by a run that starts meanwhile", async () => {
    open([web(1), web(2)]);
    render(<Harness />);
    await settle();
    let answer = () => {};
    held.webview_navigate = new Promise((r) => (answer = () => r(null)));
    act(() => tab_store.getState().updateTab("t1", { url: "https://typed.test/" }));
    await settle();
    act(() => tab_store.getState().updateTab("t2", { title: "x" }));
    await settle();
    answer();
    await settle();
    expect(sent("webview_navigate")).toEqual([["webview_navigate", "t1", { url: "https://typed.test/" }]]);
  });

  test("a failed navigate is logged and tried again by a later run", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    open([web(1), web(2)]);
    render(<Harness />);
    await settle();
    fail.webview_navigate = "gone";
    act(() => tab_store.getState().updateTab("t1", { url: "https://typed.test/" }));
    await settle();
    expect(error).toHaveBeenCalledWith("[Kiv] webview_navigate failed", "gone");
    delete fail.webview_navigate;
    act(() => tab_store.getState().updateTab("t2", { title: "x" }));
    await settle();
    expect(sent("webview_navigate").map((c) => c[2].url)).toEqual(["https://typed.test/", "https://typed.test/"]);
  });

  test.each([
    [1.25, [["webview_set_zoom", "t1", { factor: 1.25 }]]],
    [1, []],
  ])("a finished load at zoom %s sends the zoom again only when it is not 1, and asks the page to lay out again", async (factor, zoom) => {
    open([web(1)]);
    render(<Harness />);
    await settle();
    zoom_store.getState().setZoom("t1", factor);
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: true, url: "https://site1.test/" }));
    expect(sent("webview_set_zoom", "webview_eval")).toEqual([]);
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: false, url: "https://site1.test/" }));
    expect(sent("webview_set_zoom")).toEqual(zoom);
    expect(sent("webview_eval")).toEqual([["webview_eval", "t1", { js: RELAYOUT_SCRIPT }]]);
  });

  test("with automatic translation on, finished pages are translated 400 ms later, Google's never", async () => {
    locale_store.setState({ autoTranslate: true, translateTo: "de" });
    open([web(1), web(2, "https://translate.google.com/")]);
    render(<Harness />);
    await settle();
    const translations = () => sent("webview_eval").filter((c) => c[2].js !== RELAYOUT_SCRIPT).map((c) => c[1]);
    act(() => fake.fire("kiv-page-load", { label: "t2", loading: false, url: "https://www.google.com/search?q=x" }));
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: false, url: "https://site1.test/" }));
    await settle(399);
    expect(translations()).toEqual([]);
    await settle(1);
    expect(translations()).toEqual(["t1"]);
    await settle(1000);
    expect(translations()).toEqual(["t1"]);
    locale_store.setState({ autoTranslate: false });
  });
});

describe("a page whose web process ended", () => {
  const created = () => sent("webview_create").map((c) => [c[1], c[2].url]);

  test("loses its view to a notice; Reload, or another address typed, makes it anew", async () => {
    open([web(1), web(2)]);
    render(<Harness />);
    await settle();
    act(() => fake.fire("kiv-page-load", { label: "t1", loading: true, url: "https://site1.test/" }));
    act(() => fake.fire("kiv-page-crash", { label: "t1", reason: "crashed" }));
    await settle();
    expect(sent("webview_destroy")).toEqual([["webview_destroy", "t1", {}]]);
    expect(loading_store.getState().loading.t1).toBe(false);
    expect(screen.getByText("This page stopped working")).toBeTruthy();

    // Another tab and back: still the notice, and no view for the dead page.
    await activate("t2");
    expect(document.querySelector("[data-kiv-crash-notice]")).toBeNull();
    await activate("t1");
    expect(document.querySelector("[data-kiv-crash-notice]")).toBeTruthy();
    expect(created()).toEqual([["t1", "https://site1.test/"], ["t2", "https://site2.test/"]]);

    fireEvent.click(screen.getByText("Reload"));
    await settle();
    expect(document.querySelector("[data-kiv-crash-notice]")).toBeNull();
    expect(created().at(-1)).toEqual(["t1", "https://site1.test/"]);

    act(() => fake.fire("kiv-page-crash", { label: "t1", reason: "memory" }));
    await settle();
    act(() => tab_store.getState().updateTab("t1", { url: "https://typed.test/" }));
    await settle();
    expect(document.querySelector("[data-kiv-crash-notice]")).toBeNull();
    expect(created().at(-1)).toEqual(["t1", "https://typed.test/"]);
  });

  test("a crash report for a tab that is gone changes nothing", async () => {
    open([web(1)]);
    render(<Harness />);
    await settle();
    act(() => fake.fire("kiv-page-crash", { label: "t9", reason: "crashed" }));
    await settle();
    expect(crash_store.getState().crashed).toEqual({});
    expect(sent("webview_destroy")).toEqual([]);
  });
});

describe("a page that didn't load", () => {
  const failed = (reason: string, url = "https://site1.test/") =>
    act(() => {
      fake.fire("kiv-page-load", { label: "t1", loading: true, url });
      fake.fire("kiv-page-result", { label: "t1", url, secure: false, failure: reason, detail: "Engine words" });
      fake.fire("kiv-page-load", { label: "t1", loading: false, url });
    });
  const notice = () => document.querySelector("[data-kiv-fail-notice]");

  test.each([
    ["offline", "No internet connection", "Нет подключения к интернету"],
    ["name-not-found", "This site's address can't be found", "Адрес сайта не найден"],
    ["refused", "The site refused to connect", "Сайт отказал в подключении"],
    ["timed-out", "The site took too long to answer", "Сайт слишком долго не отвечает"],
    ["certificate", "This site's certificate isn't trusted for this host", "Сертификат сайта не заслуживает доверия для этого адреса"],
    ["bad-port", "Kiv doesn't connect to this port", "Kiv не подключается к этому порту"],
    ["failed", "The page couldn't be loaded", "Не удалось загрузить страницу"],
    ["something new", "The page couldn't be loaded", "Не удалось загрузить страницу"],
  ])("%s: its host and reason stand in the page's place, in the interface's language", async (reason, english, russian) => {
    open([web(1, "https://site1.test:8443/a")]);
    render(<Harness />);
    await settle();
    failed(reason, "https://site1.test:8443/a");
    await settle();
    expect(bounds("t1").at(-1)).toEqual(PARKED);
    expect(document.querySelector("[data-kiv-fail-title]")!.textContent).toBe(english);
    expect(document.querySelector("[data-kiv-fail-host]")!.textContent).toBe("site1.test:8443");
    // Only a failure the plain words can't name shows the engine's.
    expect(!!document.querySelector("[data-kiv-fail-detail]")).toBe(notice()!.getAttribute("data-kiv-fail-notice") === "failed");
    act(() => locale_store.setState({ locale: "ru" }));
    expect(document.querySelector("[data-kiv-fail-title]")!.textContent).toBe(russian);
    expect(screen.getByRole("button", { name: "Попробовать снова" })).toBeTruthy();
    act(() => locale_store.setState({ locale: "en" }));
  });

  test("Try again asks for the address again; the notice stays until a load ends well, then the page is back", async () => {
    open([web(1), web(2)]);
    render(<Harness />);
    await settle();
    failed("refused");
    await settle();
    // Nothing loaded: nothing to lay out again.
    expect(sent("webview_eval")).toEqual([]);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Try again" }));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await settle();
    expect(sent("webview_navigate", "webview_reload")).toEqual([["webview_navigate", "t1", { url: "https://site1.test/" }]]);
    expect(notice()).toBeTruthy();

    // Another tab shows its page; back to the failed one, the notice again.
    await activate("t2");
    expect(notice()).toBeNull();
    await activate("t1");
    expect(notice()).toBeTruthy();
    expect(bounds("t1").at(-1)).toEqual(PARKED);

    act(() => {
      fake.fire("kiv-page-result", { label: "t1", url: "https://site1.test/", secure: true });
      fake.fire("kiv-page-load", { label: "t1", loading: false, url: "https://site1.test/" });
    });
    await settle();
    expect(notice()).toBeNull();
    expect(bounds("t1").at(-1)).toEqual(AREA);
    expect(load_result_store.getState().secure).toEqual({ t1: "https://site1.test" });
    expect(sent("webview_eval").map((c) => c[2])).toEqual([{ js: RELAYOUT_SCRIPT }]);
  });

  test("another address typed leaves the notice behind", async () => {
    open([web(1)]);
    render(<Harness />);
    await settle();
    failed("timed-out");
    await settle();
    act(() => tab_store.getState().updateTab("t1", { url: "https://typed.test/" }));
    await settle();
    expect(notice()).toBeNull();
    expect(bounds("t1").at(-1)).toEqual(AREA);
  });
});

describe("tunnel", () => {
  function WithTunnel() {
    usePrivacySync();
    return (
      <>
        <ContentArea />
        <PopupButtons />
      </>
    );
  }

  test("a flip re-creates the page once, through the tunnel once it is ready; the pop-up opens again above the new page", async () => {
    privacy_store.setState({ vpn: false, vpnBusy: false, vpnId: "0f8fad5b-d9cb-469f-a165-70867728950e" });
    open([web(1)]);
    render(<WithTunnel />);
    await settle();
    act(() => popup_control.getState().toggle("tunnel"));
    await settle();
    const from = fake.calls.length;

    act(() => tunnel_action("vpn"));
    await settle(TUNNEL_SETTLE_MS + RECREATE_PAUSE_MS + 100);
    const after = fake.calls.slice(from).map((c) => c.cmd);
    const tab = fake.calls.slice(from).filter((c) => c.cmd === "webview_destroy" || c.cmd === "webview_create");
    expect(tab.map((c) => [c.cmd, c.args?.proxy])).toEqual([
      ["webview_destroy", undefined],
      ["webview_create", true],
    ]);
    expect(after.indexOf("vpn_start")).toBeLessThan(after.indexOf("webview_destroy"));
    expect(after.lastIndexOf("ui_popup_open")).toBeGreaterThan(after.indexOf("webview_create"));
    act(() => popup_control.getState().close());
  });
});
