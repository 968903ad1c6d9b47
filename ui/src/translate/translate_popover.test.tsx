import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { popup_control } from "../popups/popup_control";
import { ui_store } from "../shared/ui_store";
import { tab_store, type Tab } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { Toolbar } from "../toolbar/toolbar";
import { translate_script } from "./translate_script";
import { TRANSLATE_ANSWER_MS, translation_store } from "./translate_run";
import { handle_page_load } from "../content/page_load";

const tab = (id: string, url: string): Tab => ({ id, url, title: id, folderId: null, pinned: false });

let fake: ReturnType<typeof install_fake_ipc>;
const evals = () => fake.calls.filter((c) => c.cmd === "webview_eval").map((c) => [c.args?.label, c.args?.js]);
const button = () => screen.queryByRole("button", { name: "Translate page" });
const shown = () => popup_control.getState().shown;
const suppressors = () => ui_store.getState().suppressors;
const press = (el: Element) => act(() => void fireEvent.mouseDown(el));
const option = (code: string) => document.querySelector(`[data-kiv-translate-popover] [data-lang="${code}"]`)!;

beforeEach(() => {
  vi.useFakeTimers();
  fake = install_fake_ipc(() => null);
  ui_store.setState({ suppressors: [], suppressed: false, findOpen: false });
  popup_control.setState({ shown: null });
  translation_store.setState({ state: {} });
  locale_store.setState({ translateTo: "ru", locale: "en" });
  tab_store.setState({ tabs: [tab("n", "kiv://newtab"), tab("p", "https://site.test/"), tab("q", "https://other.test/")], activeId: "n" });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

describe("translate button and popover", () => {
  test("only for a web page; it closes the other pop-ups and parks the page while open", () => {
    render(<Toolbar />);
    expect(button()).toBeNull();
    act(() => tab_store.getState().setActive("p"));
    act(() => popup_control.getState().toggle("tunnel"));
    fireEvent.click(button()!);
    expect(shown()).toBe("translate");
    expect(suppressors()).toEqual(["chrome-popup"]);
    expect(fake.calls.some((c) => c.cmd === "ui_popup_close")).toBe(true);
    expect(screen.getByText("Translate page")).toBeTruthy();
    expect(option("ru").getAttribute("aria-selected")).toBe("true");
    expect([...document.querySelectorAll("[data-kiv-translate-popover] [data-lang]")].map((b) => b.textContent)).toEqual([
      "Русский", "English", "Español", "Deutsch", "Français", "Українська", "Polski", "中文", "日本語",
    ]);

    fireEvent.click(button()!);
    expect(shown()).toBe(null);
    expect(suppressors()).toEqual([]);
  });

  test("a choice is stored, translates the page, closes; the next choice switches the same page", () => {
    act(() => tab_store.getState().setActive("p"));
    render(<Toolbar />);
    fireEvent.click(button()!);
    fireEvent.click(option("de"));
    expect(locale_store.getState().translateTo).toBe("de");
    expect(shown()).toBe(null);
    expect(suppressors()).toEqual([]);
    fireEvent.click(button()!);
    expect(option("de").getAttribute("aria-selected")).toBe("true");
    expect(option("ru").getAttribute("aria-selected")).toBe("false");
    fireEvent.click(option("ja"));
    expect(evals()).toEqual([
      ["p", translate_script("de")],
      ["p", translate_script("ja")],
    ]);
  });

  test("presses outside close it from the next turn on; presses inside and on the button don't", async () => {
    act(() => tab_store.getState().setActive("p"));
    render(<Toolbar />);
    fireEvent.click(button()!);
    press(document.body);
    expect(shown()).toBe("translate");
    await act(() => vi.advanceTimersByTimeAsync(0));
    press(option("en"));
    press(document.querySelector("[data-kiv-translate-popover] span")!);
    press(button()!);
    expect(shown()).toBe("translate");
    press(document.body);
    expect(shown()).toBe(null);
    expect(suppressors()).toEqual([]);
  });

  test("a tab change closes it; the toolbar going away releases the page", () => {
    act(() => tab_store.getState().setActive("p"));
    const { unmount } = render(<Toolbar />);
    fireEvent.click(button()!);
    act(() => tab_store.getState().setActive("q"));
    expect(shown()).toBe(null);
    fireEvent.click(button()!);
    expect(suppressors()).toEqual(["chrome-popup"]);
    unmount();
    expect(suppressors()).toEqual([]);
  });

  const failure = () => [...document.querySelectorAll("[data-kiv-translate-failure]")].map((e) => e.textContent);
  // Commands stay unanswered until the test answers them.
  const answered_by_hand = () => {
    fake.uninstall();
    fake = install_fake_ipc();
  };

  test.each([
    ["en", "Can't reach the translator", "The translation service can't be reached. The page stays as it was."],
    ["ru", "Переводчик недоступен", "Сервис перевода недоступен. Страница осталась как была."],
  ])("an unreachable translator is told beside the button and atop the list (%s), until the next page", async (locale, short, full) => {
    answered_by_hand();
    act(() => tab_store.getState().setActive("p"));
    render(<Toolbar />);
    fireEvent.click(button()!);
    fireEvent.click(option("de"));
    expect(failure()).toEqual([]);
    act(() => locale_store.setState({ locale }));
    await act(async () => fake.calls.find((c) => c.cmd === "webview_eval")!.resolve("unreachable"));
    expect(failure()).toEqual([short]);
    fireEvent.click(screen.getByRole("status"));
    expect(shown()).toBe("translate");
    expect(failure()).toEqual([short, full]);

    // Another tab's page is not this one's news.
    act(() => handle_page_load({ label: "q", loading: true, url: "https://other.test/" }));
    expect(failure()).toEqual([short, full]);
    act(() => handle_page_load({ label: "p", loading: true, url: "https://site.test/next" }));
    expect(failure()).toEqual([]);
  });

  test("a page that never answers ends the run without news; an older run's answer is dropped", async () => {
    answered_by_hand();
    act(() => tab_store.getState().setActive("p"));
    render(<Toolbar />);
    fireEvent.click(button()!);
    fireEvent.click(option("de"));
    expect(translation_store.getState().state).toEqual({ p: "working" });
    await act(() => vi.advanceTimersByTimeAsync(TRANSLATE_ANSWER_MS));
    expect(translation_store.getState().state).toEqual({});

    fireEvent.click(button()!);
    fireEvent.click(option("fr"));
    fireEvent.click(button()!);
    fireEvent.click(option("ja"));
    const [, older, newer] = fake.calls.filter((c) => c.cmd === "webview_eval");
    await act(async () => older.resolve("unreachable"));
    expect(translation_store.getState().state).toEqual({ p: "working" });
    await act(async () => newer.resolve("ok"));
    expect(translation_store.getState().state).toEqual({});
    expect(failure()).toEqual([]);
  });
});
