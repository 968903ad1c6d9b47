import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MotionGlobalConfig } from "framer-motion";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { ContentArea } from "../content/content_area";
import { install_fake_ipc } from "../test/fake_ipc";
import { NEW_TAB_URL, SETTINGS_URL, tab_store, type Tab } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { ENTRANCE_MS, NewtabPage } from "./newtab_page";
import { TYPING_GAP_MS } from "./recent_keys";

const tab = (id: string, url: string): Tab => ({ id, title: id, url, folderId: null, pinned: false });
const buttons = () => within(screen.getByTestId("newtab-buttons")).getAllByRole("button").map((b) => b.textContent);
const pick = (file: File) => fireEvent.change(screen.getByTestId("newtab-wallpaper-input"), { target: { files: [file] } });

let fake: ReturnType<typeof install_fake_ipc>;
beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});
beforeEach(() => {
  fake = install_fake_ipc(() => null);
  locale_store.setState({ locale: "en" });
  tab_store.setState({ tabs: [tab("a", NEW_TAB_URL)], folders: [], activeId: "a", closed: [], wallpaper: null });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

describe("shown by the content area", () => {
  test.each([
    ["the active tab is the new-tab page", [tab("a", NEW_TAB_URL)], "a", true],
    ["the active id names no tab", [tab("a", "https://a.kiv.test/")], "gone", true],
    ["there are no tabs at all", [], "", true],
    ["the active tab is a web page", [tab("a", "https://a.kiv.test/")], "a", false],
    ["the active tab is the settings page", [tab("a", SETTINGS_URL)], "a", false],
  ])("when %s", (_, tabs, activeId, shown) => {
    tab_store.setState({ tabs, activeId });
    render(<ContentArea />);
    expect(screen.queryByTestId("newtab-page") !== null).toBe(shown);
  });

  test("switching between two new tabs keeps the same page mounted", () => {
    tab_store.setState({ tabs: [tab("a", NEW_TAB_URL), tab("b", NEW_TAB_URL)], activeId: "a" });
    render(<ContentArea />);
    const page = screen.getByTestId("newtab-page");
    act(() => tab_store.getState().setActive("b"));
    expect(screen.getByTestId("newtab-page")).toBe(page);
  });
});

describe("wallpaper and theme buttons", () => {
  test("set, change and remove the wallpaper", async () => {
    render(<NewtabPage />);
    expect(buttons()).toEqual(["Set wallpaper", "Choose theme"]);
    pick(new File([new Uint8Array([137, 80, 78, 71])], "w.png", { type: "image/png" }));
    await waitFor(() => expect(buttons()).toEqual(["Change wallpaper", "Choose theme", "Remove"]));
    expect(tab_store.getState().wallpaper).toMatch(/^data:image\/png;base64,/);
    // The choice is kept with the tabs.
    expect(localStorage.getItem("kiv-state")).toContain("data:image/png");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(tab_store.getState().wallpaper).toBeNull();
    expect(buttons()).toEqual(["Set wallpaper", "Choose theme"]);
  });

  test("a video is stored as a video data URL; picking nothing changes nothing", async () => {
    render(<NewtabPage />);
    pick(new File([new Uint8Array([0, 0, 0, 24])], "w.mp4", { type: "video/mp4" }));
    await waitFor(() => expect(tab_store.getState().wallpaper).toMatch(/^data:video\/mp4/));
    const before = tab_store.getState().wallpaper;
    fireEvent.change(screen.getByTestId("newtab-wallpaper-input"), { target: { files: [] } });
    expect(tab_store.getState().wallpaper).toBe(before);
  });

  test("a wallpaper local storage refuses leaves the old one and says why", async () => {
    render(<NewtabPage />);
    pick(new File([new Uint8Array([1])], "a.png", { type: "image/png" }));
    await waitFor(() => expect(buttons()[0]).toBe("Change wallpaper"));
    const kept = tab_store.getState().wallpaper;
    const real = Storage.prototype.setItem;
    const full = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, k: string, v: string) {
      if (v.includes("data:image/jpeg")) throw new DOMException("full", "QuotaExceededError");
      real.call(this, k, v);
    });
    pick(new File([new Uint8Array([2])], "b.jpg", { type: "image/jpeg" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toMatch(/too large/));
    expect(tab_store.getState().wallpaper).toBe(kept);
    full.mockRestore();
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test("the theme button activates an open settings tab instead of opening a second", () => {
    render(<NewtabPage />);
    const theme = screen.getByRole("button", { name: "Choose theme" });
    fireEvent.click(theme);
    const settings = tab_store.getState().tabs.filter((t) => t.url === SETTINGS_URL);
    expect(settings).toHaveLength(1);
    expect(tab_store.getState().activeId).toBe(settings[0].id);
    act(() => tab_store.getState().setActive("a"));
    fireEvent.click(theme);
    expect(tab_store.getState().tabs.filter((t) => t.url === SETTINGS_URL)).toHaveLength(1);
    expect(tab_store.getState().activeId).toBe(settings[0].id);
  });
});

describe("lists", () => {
  test("features follow the language, the changelog stays as written", () => {
    locale_store.setState({ locale: "ru" });
    render(<NewtabPage />);
    const features = screen.getAllByTestId("newtab-feature");
    expect(features).toHaveLength(4);
    expect(features[0].textContent).not.toContain("Folders");
    const releases = screen.getAllByTestId("newtab-release");
    expect(releases.map((r) => r.textContent?.slice(0, 5))).toEqual(["0.3.0", "0.2.0", "0.1.0"]);
    expect(within(releases[0]).getAllByRole("listitem")).toHaveLength(5);
    expect(releases[2].textContent).toContain("Темы и обои");
    act(() => locale_store.setState({ locale: "en" }));
    expect(screen.getAllByTestId("newtab-feature")[0].textContent).toContain("Folders");
    expect(screen.getByText("What's new")).toBeTruthy();
    expect(screen.getAllByTestId("newtab-release")[2].textContent).toContain("Темы и обои");
  });

  test("the demo card is rebuilt every 9 s while the page is open, and the timer stops with it", () => {
    vi.useFakeTimers();
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    const view = render(<NewtabPage />);
    const card = () => screen.getByTestId("newtab-demo-card");
    const first = card();
    act(() => vi.advanceTimersByTime(8999));
    expect(card()).toBe(first);
    act(() => vi.advanceTimersByTime(1));
    expect(card()).not.toBe(first);
    expect(card().dataset.round).toBe("1");
    act(() => vi.advanceTimersByTime(18000));
    expect(card().dataset.round).toBe("3");
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  test("an unfocused window holds the demo card where it stands; focused again it goes on", () => {
    vi.useFakeTimers();
    const focused = vi.spyOn(document, "hasFocus").mockReturnValue(true);
    render(<NewtabPage />);
    const card = () => screen.getByTestId("newtab-demo-card");
    act(() => vi.advanceTimersByTime(4000));
    focused.mockReturnValue(false);
    act(() => void window.dispatchEvent(new Event("blur")));
    const arrow = card().querySelector<HTMLElement>("span.inline-block:last-child")!;
    const held = arrow.style.transform;
    act(() => vi.advanceTimersByTime(30000));
    expect(card().dataset.round).toBe("0");
    expect(arrow.style.transform).toBe(held);
    expect(vi.getTimerCount()).toBe(0);
    focused.mockReturnValue(true);
    act(() => void window.dispatchEvent(new Event("focus")));
    act(() => vi.advanceTimersByTime(4999));
    expect(card().dataset.round).toBe("0");
    act(() => vi.advanceTimersByTime(1));
    expect(card().dataset.round).toBe("1");
  });

  test("a key pressed while the page comes in puts it in its place; one pressed later changes nothing", () => {
    vi.useFakeTimers();
    act(() => vi.advanceTimersByTime(TYPING_GAP_MS));
    render(<NewtabPage />);
    const title = () => screen.getByRole("heading", { level: 1 });
    const entering = title();
    act(() => void fireEvent.keyDown(window, { key: "a" }));
    const placed = title();
    expect(placed).not.toBe(entering);
    act(() => void fireEvent.keyDown(window, { key: "b" }));
    expect(title()).toBe(placed);
  });

  test("a page that comes up while keys come in has no entrance", () => {
    vi.useFakeTimers();
    fireEvent.keyDown(window, { key: "t", ctrlKey: true });
    render(<NewtabPage />);
    const title = screen.getByRole("heading", { level: 1 });
    act(() => void fireEvent.keyDown(window, { key: "a" }));
    expect(screen.getByRole("heading", { level: 1 })).toBe(title);
  });

  test("after its entrance the page takes no notice of keys", () => {
    vi.useFakeTimers();
    render(<NewtabPage />);
    const title = screen.getByRole("heading", { level: 1 });
    act(() => vi.advanceTimersByTime(ENTRANCE_MS));
    act(() => void fireEvent.keyDown(window, { key: "a" }));
    expect(screen.getByRole("heading", { level: 1 })).toBe(title);
  });
});
