import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MotionGlobalConfig } from "framer-motion";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { ContentArea } from "../content/content_area";
import { privacy_store } from "../privacy/privacy_store";
import { search_store } from "../search/search_store";
import { SETTINGS_URL, tab_store, type Tab } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { customize_store } from "../theme/customize_store";
import { theme_defaults, theme_store } from "../theme/theme_store";
import { CLEAR_DONE_MS } from "./clear_data_button";
import { SettingsPage } from "./settings_page";

const tab = (id: string, url: string): Tab => ({ id, title: id, url, folderId: null, pinned: false });
const openTab = (id: string) => fireEvent.click(screen.getByTestId(`settings-tab-${id}`));
const switchNamed = (name: string) => screen.getByRole("switch", { name });
const button = (name: string) => screen.getByRole("button", { name });

// Drawing a whole settings tab can take seconds on a loaded machine.
vi.setConfig({ testTimeout: 20_000 });

let fake: ReturnType<typeof install_fake_ipc>;
beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});
beforeEach(() => {
  fake = install_fake_ipc(() => null);
  locale_store.setState({ locale: "en", autoTranslate: false, translateTo: "ru" });
  theme_store.setState({ ...theme_defaults });
  customize_store.getState().reset();
  privacy_store.setState({ adblock: true, vpn: false, vpnBusy: false, vpnFault: null, vpnHold: false });
  search_store.setState({ engineId: "duckduckgo" });
  tab_store.setState({ tabs: [tab("s", SETTINGS_URL), tab("w", "https://a.kiv.test/")], folders: [], activeId: "s", closed: [], wallpaper: null });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

// The failure under a default-browser button: its sentence and the reason apart from it.
const default_apps_failure = () => {
  const box = document.querySelector("[data-kiv-default-apps-failure]");
  return box && [box.querySelector("[data-kiv-failure-lead]")!.textContent, box.querySelector("[data-kiv-failure-reason]")!.textContent];
};

describe("every control writes its store at once", () => {
  test.each([
    ["general", "ru", () => button("Русский"), () => locale_store.getState().locale],
    ["privacy", false, () => switchNamed("Block ads & trackers"), () => privacy_store.getState().adblock],
    ["privacy", true, () => switchNamed("Built-in VPN"), () => privacy_store.getState().vpn],
    ["search", "google", () => button("Google"), () => search_store.getState().engineId],
    ["search", "yandex", () => button("Яндекс"), () => search_store.getState().engineId],
    ["translation", true, () => switchNamed("Auto-translate pages"), () => locale_store.getState().autoTranslate],
    ["translation", "de", () => button("Deutsch"), () => locale_store.getState().translateTo],
    ["appearance", "light", () => screen.getByTestId("theme-card-light"), () => theme_store.getState().theme],
    ["appearance", "#a98ed6", () => button("Lilac"), () => theme_store.getState().accent],
    ["appearance", false, () => switchNamed("Glass web pages"), () => theme_store.getState().glassSites],
    ["appearance", true, () => switchNamed("Reduce motion"), () => customize_store.getState().reduceMotion],
    ["appearance", true, () => switchNamed("Performance mode"), () => customize_store.getState().performanceMode],
    ["appearance", true, () => switchNamed("Accent gradient"), () => customize_store.getState().accentGradient],
    ["appearance", "outline", () => button("Outline"), () => customize_store.getState().buttonStyle],
    ["appearance", "Georgia, serif", () => button("Georgia"), () => customize_store.getState().fontFamily],
  ] as const)("%s tab: a control writes %j", (tabId, expected, control, read) => {
    render(<SettingsPage />);
    openTab(tabId);
    fireEvent.click(control());
    expect(read()).toBe(expected);
  });

  test.each([
    ["Glass opacity", "10", () => customize_store.getState().glassOpacity, 0.1],
    ["Corner radius", "20", () => customize_store.getState().radius, 20],
    ["Letter spacing", "-10", () => customize_store.getState().letterSpacing, -10],
    ["Font weight", "700", () => customize_store.getState().fontWeight, 700],
  ] as const)("the %s slider moved to %s is stored as %#", (label, value, read, expected) => {
    render(<SettingsPage />);
    const panel = screen.getByTestId("block-editor").parentElement!;
    const input = within(panel).getAllByLabelText(label)[0];
    fireEvent.change(input, { target: { value } });
    expect(read()).toBe(expected);
  });

  test("the selected chips follow the stores", () => {
    locale_store.setState({ translateTo: "fr" });
    render(<SettingsPage />);
    openTab("translation");
    expect(button("Français").getAttribute("aria-pressed")).toBe("true");
    expect(screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent)).toEqual(["Translation", "Français"]);
  });

  test("a target outside the list selects no chip", () => {
    locale_store.setState({ translateTo: "pt" });
    render(<SettingsPage />);
    openTab("translation");
    expect(screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent)).toEqual(["Translation"]);
  });
});

describe("page frame", () => {
  const labels = () => screen.getAllByTestId(/^settings-tab-/).map((b) => b.textContent);

  test("the tab row reads in the interface language, Kiv AI in both", () => {
    render(<SettingsPage />);
    expect(labels()).toEqual(["General", "Appearance", "Privacy", "Translation", "Search", "Kiv AI", "System"]);
    act(() => locale_store.getState().setLocale("ru"));
    expect(labels()).toEqual(["Общее", "Внешний вид", "Приватность", "Перевод", "Поиск", "Kiv AI", "Система"]);
    openTab("search");
    expect(screen.getByText("Поисковик")).toBeTruthy();
    openTab("privacy");
    expect(screen.getByText("Встроенный VPN")).toBeTruthy();
    openTab("system");
    expect(screen.getByText("Очистить кэш и данные сайтов")).toBeTruthy();
    expect(screen.getByTestId("clear-data-button").textContent).toBe("Очистить");
  });

  test("the tunnel row carries a badge while the tunnel is starting", () => {
    render(<SettingsPage />);
    openTab("privacy");
    expect(screen.queryByTestId("vpn-busy-badge")).toBeNull();
    act(() => privacy_store.setState({ vpn: true, vpnBusy: true }));
    expect(screen.getByTestId("vpn-busy-badge").textContent).toBe("starting…");
    expect(switchNamed("Built-in VPN").getAttribute("aria-checked")).toBe("true");
    act(() => locale_store.getState().setLocale("ru"));
    expect(screen.getByTestId("vpn-busy-badge").textContent).toBe("включаю…");
    act(() => privacy_store.setState({ vpnBusy: false }));
    expect(screen.queryByTestId("vpn-busy-badge")).toBeNull();
  });

  test("the tunnel row tells why it went off by itself, in the interface's language, until the next flip", () => {
    render(<SettingsPage />);
    openTab("privacy");
    act(() => privacy_store.setState({ vpn: true, vpnBusy: false }));
    act(() => privacy_store.getState().setVpnEnded("xray exited with exit status 1"));
    const told = () => screen.queryByTestId("vpn-fault")?.textContent ?? null;
    expect(told()).toBe("The tunnel stopped: xray exited with exit status 1. Sites stay blocked until you switch it again");
    act(() => locale_store.getState().setLocale("ru"));
    expect(told()).toBe("Туннель остановился: xray exited with exit status 1. Сайты не откроются, пока ты снова не переключишь его");
    act(() => switchNamed("Встроенный VPN").click());
    expect(told()).toBeNull();
    act(() => privacy_store.getState().setVpnFailed("xray binary not found in /opt/kiv/resources/"));
    expect(told()).toBe("Xray не установлен: положи программу xray в /opt/kiv/resources/");
  });

  test("the tunnel row says so when the keyring kept the tunnel id, until it is switched on again", () => {
    render(<SettingsPage />);
    openTab("privacy");
    act(() => privacy_store.getState().setKeyringLocked());
    expect(screen.getByTestId("vpn-keyring-badge").textContent).toBe("keyring locked");
    expect(switchNamed("Built-in VPN").getAttribute("aria-checked")).toBe("false");
    act(() => locale_store.getState().setLocale("ru"));
    expect(screen.getByTestId("vpn-keyring-badge").textContent).toBe("связка ключей заблокирована");
    act(() => switchNamed("Встроенный VPN").click());
    expect(screen.queryByTestId("vpn-keyring-badge")).toBeNull();
    expect(screen.getByTestId("vpn-busy-badge").textContent).toBe("включаю…");
  });

  test("languages other than ru get the English pairs", () => {
    locale_store.setState({ locale: "de" });
    render(<SettingsPage />);
    expect(labels()[0]).toBe("General");
  });

  test("the page opens on appearance; its choices survive tab switches and start afresh when shown again", () => {
    const pressed = (id: string) => screen.getByTestId(id).getAttribute("aria-pressed");
    render(<ContentArea />);
    expect(pressed("settings-tab-appearance")).toBe("true");
    expect(pressed("block-pill-sidebar")).toBe("true");
    fireEvent.click(screen.getByTestId("block-pill-tab"));
    openTab("privacy");
    act(() => tab_store.getState().openOrFocus(SETTINGS_URL));
    expect(pressed("settings-tab-privacy")).toBe("true");
    openTab("appearance");
    expect(pressed("block-pill-tab")).toBe("true");
    openTab("system");

    act(() => tab_store.setState({ activeId: "w" }));
    expect(screen.queryByTestId("settings-page")).toBeNull();
    act(() => tab_store.getState().openOrFocus(SETTINGS_URL));
    expect(pressed("settings-tab-appearance")).toBe("true");
    expect(pressed("block-pill-sidebar")).toBe("true");
  });
});

describe("system tab", () => {
  const clearButton = () => screen.getByTestId("clear-data-button");
  const clearCalls = () => fake.calls.filter((c) => c.cmd === "clear_browsing_data");

  test.each([
    ["succeeds", (c: (typeof fake.calls)[number]) => c.resolve(null)],
    ["fails", (c: (typeof fake.calls)[number]) => c.reject("no webview to clear")],
  ])("the clear-data button goes idle → busy → done → idle when the command %s", async (_, settle) => {
    fake.uninstall();
    fake = install_fake_ipc();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<SettingsPage />);
    openTab("system");
    expect(clearButton().textContent).toBe("Clear");
    fireEvent.click(clearButton());
    fireEvent.click(clearButton());
    expect(clearButton().textContent).toBe("Clearing…");
    expect(clearCalls()).toHaveLength(1);

    await act(async () => settle(clearCalls()[0]));
    expect(clearButton().textContent).toBe("Done ✓");
    act(() => vi.advanceTimersByTime(CLEAR_DONE_MS - 1));
    expect(clearButton().dataset.state).toBe("done");
    act(() => vi.advanceTimersByTime(1));
    expect(clearButton().textContent).toBe("Clear");
  });

  test("a click while done clears again, and the state outlives switching tabs", async () => {
    fake.uninstall();
    fake = install_fake_ipc();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<SettingsPage />);
    openTab("system");
    fireEvent.click(clearButton());
    openTab("general");
    openTab("system");
    expect(clearButton().dataset.state).toBe("busy");
    await act(async () => clearCalls()[0].resolve(null));
    fireEvent.click(clearButton());
    expect(clearCalls()).toHaveLength(2);
    expect(clearButton().dataset.state).toBe("busy");
    // The old done timer must not cut the second run short.
    act(() => vi.advanceTimersByTime(CLEAR_DONE_MS));
    expect(clearButton().dataset.state).toBe("busy");
  });

  test.each([
    ["registration fails", "register_browser", ["register_browser"], ["Couldn't register Kiv as a browser.", "(register_browser refused)"]],
    [
      "opening the system screen fails",
      "open_default_apps_settings",
      ["register_browser", "open_default_apps_settings"],
      ["Couldn't open the default-apps settings: open them yourself and choose Kiv there.", "(open_default_apps_settings refused)"],
    ],
    ["both succeed", "", ["register_browser", "open_default_apps_settings"], null],
  ])("the default-browser button when %s", async (_, failing, sent, told) => {
    fake.uninstall();
    fake = install_fake_ipc((cmd) => {
      if (cmd === failing) throw `${cmd} refused`;
      return null;
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<SettingsPage />);
    openTab("system");
    fireEvent.click(button("Open settings"));
    await act(flush);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["app.version", "app.engine", ...sent]);
    expect(error).toHaveBeenCalledTimes(failing ? 1 : 0);
    expect(default_apps_failure()).toEqual(told);
  });

  test("in Russian the failure is a Russian sentence, the system's words apart from it", async () => {
    fake.uninstall();
    fake = install_fake_ipc((cmd) => {
      if (cmd === "open_default_apps_settings") throw "no default-applications settings program found for the desktop \"XFCE\"";
      return null;
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    act(() => locale_store.getState().setLocale("ru"));
    render(<SettingsPage />);
    openTab("system");
    fireEvent.click(button("Открыть настройки"));
    await act(flush);
    expect(default_apps_failure()).toEqual([
      "Не удалось открыть настройки программ по умолчанию: открой их сам и выбери там Kiv.",
      '(no default-applications settings program found for the desktop "XFCE")',
    ]);
    act(() => locale_store.getState().setLocale("en"));
  });

  test("About names the version and the engine the native side reports, in the interface's language", async () => {
    fake.uninstall();
    fake = install_fake_ipc();
    render(<SettingsPage />);
    openTab("system");
    const version = () => document.querySelector("[data-about-version]")?.textContent;
    const engine = () => document.querySelector("[data-about-engine]")?.textContent ?? null;
    // Until the native side answers, nothing is made up.
    expect([version(), engine()]).toEqual(["Kiv", null]);
    const answer = (cmd: string, value: unknown) => fake.calls.find((c) => c.cmd === cmd)!.resolve(value);
    await act(async () => {
      answer("app.version", "3.1.4-rc.1");
      answer("app.engine", { name: "WebKitGTK", version: "2.50.6" });
    });
    expect([version(), engine()]).toEqual(["Kiv · 3.1.4-rc.1", "Web engine · WebKitGTK 2.50.6"]);
    act(() => locale_store.getState().setLocale("ru"));
    expect([version(), engine()]).toEqual(["Kiv · 3.1.4-rc.1", "Веб-движок · WebKitGTK 2.50.6"]);
  });

  test("About shows the bare name when the native side can't say", async () => {
    fake.uninstall();
    fake = install_fake_ipc((cmd) => {
      if (cmd === "app.version") throw "unknown command";
      return { name: 42 };
    });
    render(<SettingsPage />);
    openTab("system");
    await act(flush);
    expect(document.querySelector("[data-about-version]")?.textContent).toBe("Kiv");
    expect(document.querySelector("[data-about-engine]")).toBeNull();
  });

  test("the default-browser card names the desktop's settings on Linux and Windows' on Windows", () => {
    const ua = vi.spyOn(navigator, "userAgent", "get");
    ua.mockReturnValue("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)");
    render(<SettingsPage />);
    openTab("system");
    expect(screen.getByText("Open your desktop's settings to make Kiv your default browser")).toBeTruthy();
    act(() => locale_store.getState().setLocale("ru"));
    expect(screen.getByText("Открой настройки рабочего стола, чтобы сделать Kiv браузером по умолчанию")).toBeTruthy();
    cleanup();
    act(() => locale_store.getState().setLocale("en"));
    ua.mockReturnValue("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Edg/120.0");
    render(<SettingsPage />);
    openTab("system");
    expect(screen.getByText("Open Windows settings to make Kiv your default browser")).toBeTruthy();
  });
});
