import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MotionGlobalConfig } from "framer-motion";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { privacy_store } from "../privacy/privacy_store";
import { search_store } from "../search/search_store";
import { locale_store } from "../texts/locale_store";
import { theme_store } from "../theme/theme_store";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { OnboardingOverlay } from "./onboarding_overlay";
import { create_onboarding_store, onboarding_store } from "./onboarding_store";

const initial = {
  locale: locale_store.getState(),
  theme: theme_store.getState(),
  search: search_store.getState(),
  privacy: privacy_store.getState(),
};
let fake: ReturnType<typeof install_fake_ipc>;

beforeEach(() => {
  MotionGlobalConfig.skipAnimations = true;
  locale_store.setState(initial.locale, true);
  theme_store.setState(initial.theme, true);
  search_store.setState(initial.search, true);
  privacy_store.setState(initial.privacy, true);
  onboarding_store.setState({ done: false });
  localStorage.clear();
  fake = install_fake_ipc();
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
});

const main_button = () => document.querySelector<HTMLButtonElement>("[data-kiv-onboarding-next]")!;
// A step's content comes in once the old one has left.
const next = async (to: string) => {
  fireEvent.click(main_button());
  await screen.findByText(to);
};

describe("the onboarding store", () => {
  test("keeps done in its record and reads it back at the next start", () => {
    const store = create_onboarding_store();
    expect(store.getState().done).toBe(false);
    expect(localStorage.getItem("kiv-onboarding")).toBeNull();
    store.getState().setDone(true);
    expect(JSON.parse(localStorage.getItem("kiv-onboarding")!)).toEqual({ state: { done: true }, version: 0 });
    expect(create_onboarding_store().getState().done).toBe(true);
  });
});

describe("walking through the steps", () => {
  test("the first start is in English with Русский first, and choosing it turns every text Russian at once", () => {
    render(<OnboardingOverlay />);
    expect(screen.getByText("Welcome to Kiv.")).toBeTruthy();
    const chips = screen.getAllByRole("button").filter((b) => b.hasAttribute("aria-pressed"));
    expect(chips.map((c) => [c.textContent, c.getAttribute("aria-pressed")])).toEqual([
      ["Русский", "false"],
      ["English", "true"],
    ]);
    fireEvent.click(screen.getByText("Русский"));
    expect(locale_store.getState().locale).toBe("ru");
    expect(screen.getByText("Добро пожаловать в Kiv.")).toBeTruthy();
    expect(screen.getByText("Тихий браузер, построенный вокруг фокуса. Пара шагов — и он твой.")).toBeTruthy();
    expect(screen.getByText("Пропустить")).toBeTruthy();
    expect(main_button().textContent).toBe("Настроить");
    expect(screen.getByText("Русский").getAttribute("aria-pressed")).toBe("true");
  });

  test("the main button reads Set up, Next three times and Start browsing, which alone finishes", async () => {
    render(<OnboardingOverlay />);
    const seen = [main_button().textContent];
    for (const title of ["Theme", "Search engine", "Privacy", "Default browser"]) {
      await next(title);
      seen.push(main_button().textContent);
      expect(onboarding_store.getState().done).toBe(false);
    }
    expect(seen).toEqual(["Set up", "Next", "Next", "Next", "Start browsing"]);
    const marks = [...document.querySelectorAll("[data-kiv-progress-mark]")].map((m) => m.getAttribute("data-kiv-progress-mark"));
    expect(marks).toEqual(["done", "done", "done", "done", "current"]);
    fireEvent.click(main_button());
    expect(onboarding_store.getState().done).toBe(true);
  });

  test("skipping at the welcome changes nothing but done", () => {
    const before = { locale: locale_store.getState(), theme: theme_store.getState(), search: search_store.getState(), privacy: privacy_store.getState() };
    render(<OnboardingOverlay />);
    fireEvent.click(screen.getByText("Skip"));
    expect(onboarding_store.getState().done).toBe(true);
    expect({ locale: locale_store.getState(), theme: theme_store.getState(), search: search_store.getState(), privacy: privacy_store.getState() }).toEqual(before);
    expect(Object.keys(localStorage)).toEqual(["kiv-onboarding"]);
    expect(fake.calls).toEqual([]);
  });

  test("a theme picked at step 1 stays after a skip at step 2", async () => {
    render(<OnboardingOverlay />);
    await next("Theme");
    fireEvent.click(screen.getByText("Light"));
    // The step shows the pick once it has drawn it; on a loaded machine that may come a frame later.
    await waitFor(() => expect(screen.getByText("Light").closest("button")!.getAttribute("aria-pressed")).toBe("true"));
    await next("Search engine");
    fireEvent.click(screen.getByText("Skip"));
    expect(onboarding_store.getState().done).toBe(true);
    expect(theme_store.getState().theme).toBe("light");
    expect(JSON.parse(localStorage.getItem("kiv-theme")!).state.theme).toBe("light");
  });

  test("a custom theme is not offered and shows no card selected", async () => {
    theme_store.getState().setTheme("custom");
    render(<OnboardingOverlay />);
    await next("Theme");
    const cards = ["Dark", "Light", "Glass"].map((n) => screen.getByText(n).closest("button")!);
    expect(cards.map((c) => c.getAttribute("aria-pressed"))).toEqual(["false", "false", "false"]);
    expect(document.querySelector("[data-kiv-onboarding] .lucide-check")).toBeNull();
  });

  test("the engines are listed in order and a pick goes to the search store", async () => {
    render(<OnboardingOverlay />);
    await next("Theme");
    await next("Search engine");
    const engines = ["DuckDuckGo", "Яндекс", "Google"].map((n) => screen.getByText(n));
    expect(engines.map((e) => e.getAttribute("aria-pressed"))).toEqual(["true", "false", "false"]);
    fireEvent.click(engines[2]);
    expect(search_store.getState().engineId).toBe("google");
    await waitFor(() => expect(screen.getByText("Google").getAttribute("aria-pressed")).toBe("true"));
  });

  test("a click anywhere on the ad-blocking card, its switch included, toggles ad blocking once", async () => {
    render(<OnboardingOverlay />);
    for (const t of ["Theme", "Search engine", "Privacy"]) await next(t);
    const toggle = () => screen.getByRole("switch", { name: "Block ads & trackers" });
    expect(toggle().getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByText("Hides ad blocks and refuses navigation to known ad domains."));
    expect(privacy_store.getState().adblock).toBe(false);
    await waitFor(() => expect(toggle().getAttribute("aria-checked")).toBe("false"));
    fireEvent.click(toggle());
    expect(privacy_store.getState().adblock).toBe(true);
  });
});

describe("the default-browser button", () => {
  const to_last_step = async () => {
    render(<OnboardingOverlay />);
    for (const t of ["Theme", "Search engine", "Privacy", "Default browser"]) await next(t);
    return screen.getByText("Make default browser");
  };

  const failure = () => {
    const box = document.querySelector("[data-kiv-default-apps-failure]");
    return box && `${box.querySelector("[data-kiv-failure-lead]")!.textContent} ${box.querySelector("[data-kiv-failure-reason]")!.textContent}`;
  };

  test("its text says the settings opened only once they have; a failure to open them is told under it", async () => {
    const button = await to_last_step();
    fireEvent.click(button);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["register_browser"]);
    await act(async () => {
      fake.calls[0].resolve(null);
      await flush();
    });
    expect(fake.calls.map((c) => c.cmd)).toEqual(["register_browser", "open_default_apps_settings"]);
    expect(button.textContent).toBe("Make default browser");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await act(async () => {
      fake.calls[1].reject("XDG_CURRENT_DESKTOP is not set");
      await flush();
    });
    expect(error).toHaveBeenCalledWith(expect.stringContaining("open_default_apps_settings"), "XDG_CURRENT_DESKTOP is not set");
    expect(button.textContent).toBe("Make default browser");
    expect(failure()).toBe("Couldn't open the default-apps settings: open them yourself and choose Kiv there. (XDG_CURRENT_DESKTOP is not set)");
    // A new attempt forgets the old failure and, once the settings open, says so.
    fireEvent.click(button);
    expect(failure()).toBeNull();
    await act(async () => {
      fake.calls[2].resolve(null);
      await flush();
    });
    await act(async () => {
      fake.calls[3].resolve(null);
      await flush();
    });
    expect(button.textContent).toBe("Settings opened — pick Kiv");
    expect(failure()).toBeNull();
  });

  test("on Linux the texts name the desktop's settings, on Windows Windows', in both languages", async () => {
    const ua = vi.spyOn(navigator, "userAgent", "get");
    const subtitle = () => screen.getByText("Default browser").closest("div")!.nextElementSibling!.textContent;
    ua.mockReturnValue("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)");
    await to_last_step();
    expect(subtitle()).toBe("Kiv registers with your desktop; pick it in the settings that open");
    act(() => locale_store.getState().setLocale("ru"));
    expect(screen.getByText("Kiv зарегистрируется в системе, останется выбрать его в настройках")).toBeTruthy();
    cleanup();
    act(() => locale_store.getState().setLocale("en"));
    ua.mockReturnValue("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Edg/120.0");
    await to_last_step();
    expect(subtitle()).toBe("Kiv registers with Windows; pick it in the settings page that opens");
  });

  test("a failed registration keeps the first text and opens no settings; a new click tries again", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const button = await to_last_step();
    fireEvent.click(button);
    await act(async () => {
      fake.calls[0].reject("registry locked");
      await flush();
    });
    expect(error).toHaveBeenCalledWith(expect.stringContaining("register_browser"), "registry locked");
    expect(button.textContent).toBe("Make default browser");
    expect(failure()).toBe("Couldn't register Kiv as a browser. (registry locked)");
    expect(fake.calls.map((c) => c.cmd)).toEqual(["register_browser"]);
    fireEvent.click(button);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["register_browser", "register_browser"]);
    fireEvent.click(main_button());
    expect(onboarding_store.getState().done).toBe(true);
  });
});
