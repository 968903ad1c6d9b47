import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { customize_defaults, type CustomizeData } from "./customize_store";
import {
  apply_stored_theme,
  customization_step,
  pages_prefer_dark,
  theme_step,
  usePageColorScheme,
  useThemeEngine,
  type ThemeInput,
} from "./theme_engine";
import { install_fake_ipc } from "../test/fake_ipc";
import { theme_defaults, theme_store } from "./theme_store";
import { customize_store } from "./customize_store";

const root = document.documentElement;
const v = (name: string) => root.style.getPropertyValue(name);
const font_rule = () => document.getElementById("kiv-font-style")?.textContent;

function run(theme: Partial<ThemeInput> = {}, custom: Partial<CustomizeData> = {}) {
  const t = { ...theme_defaults, ...theme };
  theme_step(root, t);
  customization_step(root, t, { ...customize_defaults(), ...custom });
}

beforeEach(() => {
  root.removeAttribute("style");
  document.getElementById("kiv-font-style")?.remove();
});
afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("theme variables", () => {
  test.each([
    ["dark", {}, {
      "--accent": "#d97757",
      "--accent-soft": "#d977574d",
      "--text-dim": "rgba(236,230,214,0.625)",
      "--border": "rgba(255,255,255,0.12)",
      "--chrome-bg": "rgba(18,16,14,0.5)",
      "--panel-solid": "rgba(18,16,14,1)",
      "--shell-tint": "rgba(20,18,16,0.55)",
      "--surface": "rgba(255,255,255,0.05)",
      "--surface-hover": "rgba(255,255,255,0.1)",
      "--surface-active": "rgba(255,255,255,0.16)",
      "--sec-tab-bg": "rgba(18,16,14,0.16)",
      "--sec-tab-radius": "8px",
      "--sec-titlebar-shadow": "none",
      "--sec-titlebar-text-dim": "#ece6d699",
      "--sec-titlebar-border": "rgba(255,255,255,0.15)",
      "--sec-content-filter": "blur(44px) saturate(90%) brightness(100%) contrast(100%) hue-rotate(0deg) grayscale(0%) invert(0%)",
      "--btn-bg": "var(--text)",
      "--btn-fg": "#1a1916",
      "--shadow-strength": "1",
      "--ui-weight": "400",
      "--ui-tracking": "0px",
      "--radius": "12px",
      "--chrome-blur": "44px",
      "--shell-bg": "",
      "--text": "",
    }],
    ["light", {}, {
      "--border": "rgba(0,0,0,0.12)",
      "--chrome-bg": "rgba(248,244,236,0.5)",
      "--panel-solid": "rgba(248,244,236,1)",
      "--shell-tint": "rgba(246,241,232,0.55)",
      "--text-dim": "rgba(31,28,24,0.625)",
      "--btn-fg": "#f6f1e8",
      "--sec-sidebar-text": "#1f1c18",
    }],
    ["glass", {}, {
      "--shell-bg": "",
      "--shell-tint": "rgba(20,18,16,0.55)",
      "--chrome-bg": "rgba(20,18,16,0.5)",
      "--panel-solid": "rgba(20,18,16,1)",
      "--sec-address-text": "#ffffff",
    }],
    ["custom", { customBg: "#1d1b2e" }, {
      "--shell-bg": "#1d1b2e",
      "--text": "#f0eada",
      "--webview-page": "#1d1b2e",
      "--chrome-bg": "rgba(29,27,46,0.5)",
      "--panel-solid": "rgba(29,27,46,1)",
      "--text-dim": "rgba(240,234,218,0.625)",
      "--btn-bg": "var(--text)",
      "--btn-fg": "#1d1b2e",
      "--sec-tab-text": "#f0eada",
    }],
    ["unknown", {}, { "--chrome-bg": "rgba(18,16,14,0.5)", "--btn-fg": "#1a1916" }],
  ])("%s theme with the default customization", (theme, extra, expected) => {
    run({ theme, ...extra });
    expect(root.getAttribute("data-theme")).toBe(theme);
    for (const [name, value] of Object.entries(expected)) expect([name, v(name)]).toEqual([name, value]);
  });

  test("leaving the custom theme removes its inline colours", () => {
    run({ theme: "custom" });
    run({ theme: "dark" });
    expect([v("--shell-bg"), v("--text"), v("--webview-page")]).toEqual(["", "", ""]);
    expect(v("--btn-fg")).toBe("#1a1916");
  });

  test.each([
    ["outline", "transparent", "var(--text)"],
    ["glass", "var(--surface-active)", "var(--text)"],
    ["gradient", "linear-gradient(135deg, #d97757, #a98ed6)", "#1a1916"],
    ["bogus", "var(--text)", "#1a1916"],
  ])("button style %s", (buttonStyle, bg, fg) => {
    run({}, { buttonStyle });
    expect([v("--btn-bg"), v("--btn-fg"), root.getAttribute("data-btn-style")]).toEqual([bg, fg, buttonStyle]);
  });

  test.each([
    [0, "#d9775700"],
    [50, "#d9775726"],
    [100, "#d977574d"],
  ])("accentSoft %i", (accentSoft, expected) => {
    run({}, { accentSoft });
    expect(v("--accent-soft")).toBe(expected);
  });

  test("block styles: shadow, own colours, and an accent of their own", () => {
    const sections = customize_defaults().sections;
    sections.sidebar = { ...sections.sidebar, shadow: 100, bgColor: "#102030", borderColor: "#ff0000", textColor: "#abcdef", accentColor: "#00ff00" };
    run({}, { sections });
    expect(v("--sec-sidebar-shadow")).toBe("0 12px 34px rgba(0,0,0,0.55)");
    expect(v("--sec-sidebar-bg")).toBe("rgba(16,32,48,0.5)");
    expect(v("--sec-sidebar-border")).toBe("rgba(255,0,0,0.27)");
    expect(v("--sec-sidebar-text-dim")).toBe("#abcdef99");
    expect(v("--sec-sidebar-accent")).toBe("#00ff00");
    expect(v("--sec-titlebar-accent")).toBe("#d97757");
  });

  test("a sections value without some blocks gives those blocks their defaults", () => {
    run({}, { sections: { tab: { ...customize_defaults().sections.tab, radius: 4 } } as CustomizeData["sections"] });
    expect([v("--sec-tab-radius"), v("--sec-content-radius")]).toEqual(["4px", "12px"]);
  });

  test("accent gradient paint", () => {
    run({ accent: "#112233" }, { accentGradient: true, accent2: "#445566" });
    expect(v("--accent-paint")).toBe("linear-gradient(135deg, #112233, #445566)");
    run({ accent: "#112233" });
    expect(v("--accent-paint")).toBe("#112233");
  });
});

describe("attributes and font", () => {
  test.each([
    [false, false, "on", "off"],
    [true, false, "off", "off"],
    [false, true, "off", "on"],
    [true, true, "off", "on"],
  ])("reduceMotion %s, performanceMode %s", (reduceMotion, performanceMode, anim, perf) => {
    run({}, { reduceMotion, performanceMode });
    expect([root.getAttribute("data-anim"), root.getAttribute("data-perf")]).toEqual([anim, perf]);
  });

  test("the font element holds the rule for an offered family, nothing for System or anything else", () => {
    run({}, { fontFamily: "ui-monospace, 'Cascadia Code', Consolas, monospace" });
    expect(font_rule()).toBe("body, body * { font-family: ui-monospace, 'Cascadia Code', Consolas, monospace !important; }");
    expect(document.head.lastElementChild?.id).toBe("kiv-font-style");
    run({}, { fontFamily: "" });
    expect(font_rule()).toBe("");
    run({}, { fontFamily: "x } body { display: none" });
    expect(font_rule()).toBe("");
    expect(document.querySelectorAll("#kiv-font-style")).toHaveLength(1);
  });
});

describe("engine hook", () => {
  function Probe() {
    useThemeEngine();
    return null;
  }

  test("runs after the first render and after every change of the stores", () => {
    theme_store.setState(theme_defaults);
    customize_store.getState().reset();
    render(<Probe />);
    expect(root.getAttribute("data-theme")).toBe("dark");
    act(() => theme_store.getState().setTheme("custom"));
    expect(v("--shell-bg")).toBe("#1d1b2e");
    act(() => customize_store.getState().set({ radius: 20 }));
    expect([v("--radius"), v("--shell-bg")]).toEqual(["20px", "#1d1b2e"]);
    act(() => theme_store.getState().setTheme("light"));
    expect([v("--shell-bg"), v("--border")]).toEqual(["", "rgba(0,0,0,0.12)"]);
  });
});

describe("before the first render", () => {
  test("the stored theme is on the root as soon as it is applied, without any render", () => {
    root.removeAttribute("data-theme");
    theme_store.setState({ ...theme_defaults, theme: "custom", customBg: "#f6f1e8" });
    customize_store.getState().set({ radius: 4 });
    apply_stored_theme();
    expect([root.getAttribute("data-theme"), v("--shell-bg"), v("--radius")]).toEqual(["custom", "#f6f1e8", "4px"]);
    customize_store.getState().reset();
    theme_store.setState(theme_defaults);
  });
});

describe("the pages' colour scheme", () => {
  test.each([
    ["dark", "#1d1b2e", true],
    ["glass", "#1d1b2e", true],
    ["light", "#1d1b2e", false],
    ["custom", "#1d1b2e", true],
    ["custom", "#f6f1e8", false],
    ["custom", "#777777", false],
    ["custom", "#666666", true],
    ["custom", "not a colour", true],
    ["sepia", "#f6f1e8", true],
  ])("%s with the background %s: dark %s", (theme, customBg, dark) => {
    expect(pages_prefer_dark({ ...theme_defaults, theme, customBg })).toBe(dark);
  });

  test("the native side hears it at mount and again only when it changes", () => {
    const fake = install_fake_ipc(() => null);
    theme_store.setState(theme_defaults);
    function Probe() {
      usePageColorScheme();
      return null;
    }
    render(<Probe />);
    act(() => theme_store.getState().setTheme("glass"));
    act(() => theme_store.getState().setTheme("light"));
    act(() => theme_store.getState().setAccent("#123456"));
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["set_color_scheme", { dark: true }],
      ["set_color_scheme", { dark: false }],
    ]);
    fake.uninstall();
    theme_store.setState(theme_defaults);
  });
});
