import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { tab_store } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { translate_script } from "../translate/translate_script";
import { handle_page_load, is_google_address } from "./page_load";

describe("Google addresses are never translated", () => {
  test.each([
    ["https://www.google.com/search?q=kiv", true],
    ["https://google.com/", true],
    ["HTTPS://Translate.Google.CO.UK/?sl=auto", true],
    ["https://a-b.c9.google.de/x", true],
    ["https://site.test/?next=https://www.google.com/", true],
    ["https://notgoogle.com/", false],
    ["https://google-fake.com/", false],
    ["https://www.googleusercontent.com/", false],
    ["https://site.test/google.com/", false],
    ["https://ya.ru/search/?text=google.com", false],
  ])("%s → %s", (url, google) => {
    expect(is_google_address(url)).toBe(google);
  });
});

describe("automatic translation after a finished load", () => {
  let fake: ReturnType<typeof install_fake_ipc>;
  const translations = () =>
    fake.calls.filter((c) => c.cmd === "webview_eval" && c.args?.js === translate_script("fr")).map((c) => c.args?.label);

  beforeEach(() => {
    vi.useFakeTimers();
    fake = install_fake_ipc(() => null);
    locale_store.setState({ autoTranslate: true, translateTo: "fr" });
  });
  afterEach(() => {
    fake.uninstall();
    vi.useRealTimers();
    locale_store.setState({ autoTranslate: false });
  });

  test("only web pages, only when finished, and only while the switch is on", () => {
    const tab = (id: string, url: string) => ({ id, url, title: id, folderId: null, pinned: false });
    tab_store.setState({
      tabs: [tab("web", "HTTP://plain.test/"), tab("set", "kiv://settings"), tab("new", "kiv://newtab")],
      activeId: "web",
    });
    handle_page_load({ label: "web", loading: true, url: "http://plain.test/" });
    handle_page_load({ label: "set", loading: false, url: "kiv://settings" });
    handle_page_load({ label: "new", loading: false, url: "about:blank" });
    vi.advanceTimersByTime(1000);
    expect(translations()).toEqual([]);

    handle_page_load({ label: "web", loading: false, url: "http://plain.test/" });
    locale_store.setState({ autoTranslate: false });
    handle_page_load({ label: "web", loading: false, url: "http://plain.test/" });
    vi.advanceTimersByTime(400);
    expect(translations()).toEqual(["web"]);
  });
});
