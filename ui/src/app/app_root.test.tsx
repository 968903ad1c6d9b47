import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { AppRoot } from "./app_root";
import { tab_store } from "../tabs/tab_store";
import { ui_store } from "../shared/ui_store";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { onboarding_store } from "../onboarding/onboarding_store";

const initial = tab_store.getState();
let fake: ReturnType<typeof install_fake_ipc>;
let answers: Record<string, () => unknown>;

beforeEach(() => {
  tab_store.setState(initial, true);
  // A first start covers everything with the onboarding; these tests are about what lies under it.
  onboarding_store.setState({ done: true });
  answers = {};
  fake = install_fake_ipc((cmd) => (answers[cmd] ? answers[cmd]() : null));
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

const urls = () => tab_store.getState().tabs.map((t) => t.url);
const active = () => tab_store.getState().tabs.find((t) => t.id === tab_store.getState().activeId)?.url;

describe("start-up URL and handed-over URLs", () => {
  test("a start-up address becomes an active tab after the restored ones", async () => {
    tab_store.getState().addTab("https://restored.test/");
    answers.take_startup_url = () => "https://start.test/";
    render(<AppRoot />);
    await act(flush);
    expect(urls()).toEqual(["kiv://newtab", "https://restored.test/", "https://start.test/"]);
    expect(active()).toBe("https://start.test/");
    expect(JSON.parse(localStorage.getItem("kiv-state")!).state.tabs).toHaveLength(3);
  });

  test.each([
    ["null", () => null],
    ["empty", () => ""],
    ["failure", () => { throw "slot poisoned"; }],
  ])("a start-up answer of %s adds no tab", async (_n, answer) => {
    answers.take_startup_url = answer;
    render(<AppRoot />);
    await act(flush);
    expect(urls()).toEqual(["kiv://newtab"]);
  });

  test("kiv-open-url opens web addresses in any letter case and ignores everything else", async () => {
    const { unmount } = render(<AppRoot />);
    await act(flush);
    for (const p of ["HTTPS://Caps.test/", "ftp://x.test/", "javascript:alert(1)", 42, "http://b.test/"]) {
      act(() => fake.fire("kiv-open-url", p));
    }
    expect(urls()).toEqual(["kiv://newtab", "HTTPS://Caps.test/", "http://b.test/"]);
    expect(active()).toBe("http://b.test/");
    unmount();
    await flush();
    expect(fake.listeners("kiv-open-url")).toBe(0);
  });
});

describe("layout", () => {
  test.each([
    ["data:video/mp4;base64,AAAA", true],
    ["data:image/png;base64,AAAA", false],
  ])("wallpaper %s", (wallpaper, is_video) => {
    tab_store.setState({ wallpaper });
    const { container } = render(<AppRoot />);
    const shell = container.querySelector<HTMLElement>(".app-shell")!;
    const video = container.querySelector<HTMLVideoElement>("video.app-wallpaper-video");
    if (is_video) {
      expect(video?.getAttribute("src")).toBe(wallpaper);
      expect(video).toMatchObject({ autoplay: true, loop: true, muted: true });
      expect(shell.style.backgroundImage).toBe("");
    } else {
      expect(video).toBeNull();
      expect(shell.style.backgroundImage).toContain(wallpaper);
    }
    expect(shell.firstElementChild!.tagName).toBe(is_video ? "VIDEO" : "DIV");
  });

  test("suppressors left from before are emptied before the first frame", () => {
    ui_store.getState().setSuppressor("omnibox", true);
    render(<AppRoot />);
    expect(ui_store.getState()).toMatchObject({ suppressors: [], suppressed: false });
  });
});

describe("title bar", () => {
  test.each([
    ["Minimize", "win_minimize", "[Kiv] min"],
    ["Maximize", "win_toggle_maximize", "[Kiv] max"],
    ["Close", "win_close", "[Kiv] close"],
  ])("%s calls %s and logs %s when it fails, never reaching the drag region", async (label, cmd, tag) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    answers[cmd] = () => {
      throw "no window";
    };
    const { container } = render(<AppRoot />);
    const bar = container.querySelector(".sec-titlebar")!;
    const reached = vi.fn();
    bar.addEventListener("mousedown", reached);
    bar.addEventListener("click", reached);
    fireEvent.mouseDown(screen.getByLabelText(label));
    fireEvent.click(screen.getByLabelText(label));
    await act(flush);
    expect(fake.calls.filter((c) => c.cmd.startsWith("win_")).map((c) => c.cmd)).toEqual([cmd]);
    expect(error).toHaveBeenCalledWith(tag, "no window");
    expect(reached).not.toHaveBeenCalled();
  });

  test("the drag region holds the logo and the title and none of the buttons", () => {
    const { container } = render(<AppRoot />);
    const region = container.querySelector("[data-kiv-drag-region]")!;
    expect(region.textContent).toBe("Kiv");
    expect(region.querySelector("button")).toBeNull();
  });
});

describe("update check", () => {
  test("runs 4000 ms after mount: check, then install and restart when an update exists", async () => {
    vi.useFakeTimers();
    answers["updater.check"] = () => ({ version: "1.0.6", rid: 3 });
    render(<AppRoot />);
    await vi.advanceTimersByTimeAsync(3999);
    expect(fake.calls.some((c) => c.cmd === "updater.check")).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    vi.useRealTimers();
    await vi.waitFor(() => expect(fake.calls.some((c) => c.cmd === "process.restart")).toBe(true));
    const updater_calls = fake.calls.filter((c) => c.cmd.startsWith("updater.") || c.cmd.startsWith("process."));
    expect(updater_calls.map((c) => [c.cmd, c.args])).toEqual([
      ["updater.check", undefined],
      ["updater.download_and_install", { version: "1.0.6", rid: 3 }],
      ["process.restart", undefined],
    ]);
  });
});

describe("onboarding", () => {
  test("covers the first start with its suppressor on from the first render and goes at once when done", () => {
    onboarding_store.setState({ done: false });
    ui_store.getState().setSuppressor("omnibox", true);
    const { container } = render(<AppRoot />);
    expect(ui_store.getState()).toMatchObject({ suppressors: ["onboarding"], suppressed: true });
    expect(container.querySelector("[data-kiv-onboarding]")).not.toBeNull();
    act(() => fireEvent.click(screen.getByText("Skip")));
    expect(container.querySelector("[data-kiv-onboarding]")).toBeNull();
    expect(ui_store.getState()).toMatchObject({ suppressors: [], suppressed: false });
    expect(JSON.parse(localStorage.getItem("kiv-onboarding")!)).toEqual({ state: { done: true }, version: 0 });
  });

  test("an active page restored under the overlay is created parked and placed once onboarding is done", async () => {
    onboarding_store.setState({ done: false });
    tab_store.getState().addTab("https://restored.test/");
    const area = { x: 0, y: 100, left: 0, top: 100, right: 900, bottom: 700, width: 900, height: 600 };
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockReturnValue({ ...area, toJSON: () => area });
    render(<AppRoot />);
    await act(flush);
    const placed = () =>
      fake.calls.filter((c) => c.cmd === "webview_create" || c.cmd === "webview_set_bounds").map((c) => [c.cmd, c.args!.x]);
    expect(placed()).toEqual([["webview_create", -100000]]);
    act(() => fireEvent.click(screen.getByText("Skip")));
    await vi.waitFor(() => expect(placed()).toContainEqual(["webview_set_bounds", 0]));
  });
});
