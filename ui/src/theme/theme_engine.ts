import { useLayoutEffect, useRef } from "react";
import { native_bridge } from "../bridge/native_bridge";
import { useStore } from "zustand";
import { customize_store, default_sections, styled_blocks, type CustomizeData } from "./customize_store";
import { theme_store, type ThemeData } from "./theme_store";
import { known_font_family } from "./ui_fonts";

export type ThemeInput = Pick<ThemeData, "theme" | "accent" | "customBg" | "customText">;

interface Palette {
  panel: string;
  line: string;
  tint: string;
  dim: string;
  blockText: string;
  buttonText: string;
}

// The decimal "r,g,b" of a #rrggbb colour; anything else gives values no property accepts.
export function rgb(color: string): string {
  const text = String(color);
  const pair = (i: number) => (/^[0-9a-f]{2}$/i.test(text.slice(i, i + 2)) ? parseInt(text.slice(i, i + 2), 16) : NaN);
  return `${pair(1)},${pair(3)},${pair(5)}`;
}

// Products of percentages carry float noise (0.35 + 0.275); six places hold every slider value exactly.
const num = (x: number) => String(Math.round(x * 1e6) / 1e6);
const rgba = (triple: string, alpha: number) => `rgba(${triple},${num(alpha)})`;

export function alpha_suffix(x: number): string {
  // 0.3 x 255 is 76.49999… in floating point; the half must still round up.
  const v = Math.floor(Number(num(Math.min(1, Math.max(0, x)) * 255)) + 0.5);
  return v.toString(16).padStart(2, "0");
}

export function palette(t: ThemeInput): Palette {
  switch (t.theme) {
    case "light":
      return { panel: "248,244,236", line: "0,0,0", tint: "246,241,232", dim: "31,28,24", blockText: "#1f1c18", buttonText: "#f6f1e8" };
    case "glass":
      return { panel: "20,18,16", line: "255,255,255", tint: "20,18,16", dim: "255,255,255", blockText: "#ffffff", buttonText: "#1a1916" };
    case "custom":
      return { panel: rgb(t.customBg), line: "255,255,255", tint: "20,18,16", dim: rgb(t.customText), blockText: t.customText, buttonText: t.customBg };
    default:
      return { panel: "18,16,14", line: "255,255,255", tint: "20,18,16", dim: "236,230,214", blockText: "#ece6d6", buttonText: "#1a1916" };
  }
}

// Theme variables the style sheet declares per theme; the custom theme overrides some inline.
const THEME_OWNED = [
  "--shell-bg",
  "--text",
  "--shell-tint",
  "--chrome-bg",
  "--surface",
  "--surface-hover",
  "--surface-active",
  "--border",
  "--text-dim",
  "--btn-bg",
  "--btn-fg",
  "--webview-page",
] as const;

export function theme_step(root: HTMLElement, t: ThemeInput) {
  root.setAttribute("data-theme", t.theme);
  root.style.setProperty("--accent", t.accent);
  if (t.theme === "custom") {
    root.style.setProperty("--shell-bg", t.customBg);
    root.style.setProperty("--text", t.customText);
    root.style.setProperty("--webview-page", t.customBg);
    root.style.setProperty("--btn-fg", t.customBg);
  } else {
    for (const name of THEME_OWNED) root.style.removeProperty(name);
  }
}

// Every variable and attribute of the customization step, as name/value pairs, in writing order.
export function customization_values(t: ThemeInput, c: CustomizeData): { vars: [string, string][]; attrs: [string, string][] } {
  const p = palette(t);
  const gradient = `linear-gradient(135deg, ${t.accent}, ${c.accent2})`;
  const [btnBg, btnFg] =
    c.buttonStyle === "glass"
      ? ["var(--surface-active)", "var(--text)"]
      : c.buttonStyle === "outline"
        ? ["transparent", "var(--text)"]
        : c.buttonStyle === "gradient"
          ? [gradient, p.buttonText]
          : ["var(--text)", p.buttonText];
  const surface = c.surfaceStrength / 100;
  const vars: [string, string][] = [
    ["--chrome-blur", `${c.glassBlur}px`],
    ["--chrome-saturate", `${c.saturation}%`],
    ["--radius", `${c.radius}px`],
    ["--sidebar-width", `${c.sidebarWidth}px`],
    ["--border", rgba(p.line, (c.borderStrength / 100) * 0.4)],
    ["--chrome-bg", rgba(p.panel, c.glassOpacity)],
    // What panels stand on where no blur is drawn: the same colour, whatever the glass opacity.
    ["--panel-solid", rgba(p.panel, 1)],
    ["--accent-paint", c.accentGradient ? gradient : t.accent],
    ["--btn-bg", btnBg],
    ["--btn-fg", btnFg],
    ["--shell-tint", rgba(p.tint, c.wallpaperDim / 100)],
    ["--surface", rgba(p.line, 0.05 * surface)],
    ["--surface-hover", rgba(p.line, 0.1 * surface)],
    ["--surface-active", rgba(p.line, 0.16 * surface)],
    ["--shadow-strength", num(c.shadowStrength / 100)],
    ["--accent-soft", t.accent + alpha_suffix((c.accentSoft / 100) * 0.3)],
    ["--text-dim", rgba(p.dim, 0.35 + (c.textContrast / 100) * 0.5)],
    ["--ui-weight", String(c.fontWeight)],
    ["--ui-tracking", `${num(c.letterSpacing / 10)}px`],
    ["--content-gap", `${c.contentGap}px`],
    ["--tab-height", `${c.tabHeight}px`],
    ["--titlebar-height", `${c.titlebarHeight}px`],
  ];
  // A patch through `set` may carry blocks of its own; a missing one must not break the whole pass.
  const fallback = default_sections();
  for (const { id } of styled_blocks) {
    const s = { ...fallback[id], ...c.sections?.[id] };
    const text = s.textColor || p.blockText;
    vars.push(
      [`--sec-${id}-bg`, rgba(s.bgColor ? rgb(s.bgColor) : p.panel, s.opacity / 100)],
      [
        `--sec-${id}-filter`,
        `blur(${s.blur}px) saturate(${s.saturation}%) brightness(${s.brightness}%) contrast(${s.contrast}%) ` +
          `hue-rotate(${s.hueRotate}deg) grayscale(${s.grayscale}%) invert(${s.invert}%)`,
      ],
      [`--sec-${id}-radius`, `${s.radius}px`],
      [
        `--sec-${id}-border`,
        s.borderColor
          ? rgba(rgb(s.borderColor), (s.borderOpacity / 100) * 0.9)
          : rgba(p.line, (s.borderOpacity / 100) * 0.5),
      ],
      [`--sec-${id}-shadow`, s.shadow > 0 ? `0 12px 34px rgba(0,0,0,${num((s.shadow / 100) * 0.55)})` : "none"],
      [`--sec-${id}-text`, text],
      [`--sec-${id}-text-dim`, `${text}99`],
      [`--sec-${id}-accent`, s.accentColor || t.accent],
    );
  }
  const off = c.reduceMotion || c.performanceMode;
  const attrs: [string, string][] = [
    ["data-btn-style", c.buttonStyle],
    ["data-anim", off ? "off" : "on"],
    ["data-perf", c.performanceMode ? "on" : "off"],
  ];
  return { vars, attrs };
}

export const FONT_STYLE_ID = "kiv-font-style";

function font_style_element(doc: Document): HTMLStyleElement {
  let el = doc.getElementById(FONT_STYLE_ID) as HTMLStyleElement | null;
  if (!el) {
    el = doc.createElement("style");
    el.id = FONT_STYLE_ID;
  }
  // Style elements added later (development builds inject the style sheet) must not outrank it.
  if (doc.head.lastElementChild !== el) doc.head.appendChild(el);
  return el;
}

export function customization_step(root: HTMLElement, t: ThemeInput, c: CustomizeData) {
  const { vars, attrs } = customization_values(t, c);
  for (const [name, value] of vars) root.style.setProperty(name, value);
  for (const [name, value] of attrs) root.setAttribute(name, value);
  const family = known_font_family(c.fontFamily);
  const text = family ? `body, body * { font-family: ${family} !important; }` : "";
  const el = font_style_element(root.ownerDocument);
  if (el.textContent !== text) el.textContent = text;
}

// The stored look, written on the root at once. Called before the interface first renders, so
// that its very first frame is drawn in the user's theme: nothing shows in the dark colours of
// the style sheet's defaults, and no background fades over from them.
export function apply_stored_theme(root: HTMLElement = document.documentElement) {
  const { theme, accent, customBg, customText } = theme_store.getState();
  const t = { theme, accent, customBg, customText };
  theme_step(root, t);
  customization_step(root, t, customize_store.getState());
}

// The WCAG relative luminance of a #rrggbb colour; NaN for anything else.
export function relative_luminance(color: string): number {
  const channel = (v: number) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const [r, g, b] = rgb(color).split(",").map(Number);
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// Below this a background reads better with white text than with black.
const DARK_BACKGROUND_BELOW = 0.179;

// Whether pages are asked for their dark style: in every theme but light, and in the custom
// theme when its background is a dark one (or not a colour at all, where the dark defaults show).
export function pages_prefer_dark(t: ThemeInput): boolean {
  if (t.theme === "light") return false;
  if (t.theme === "custom") return !(relative_luminance(t.customBg) >= DARK_BACKGROUND_BELOW);
  return true;
}

// Runs in the commit that changed what it reads, before the frame is painted: both steps when the
// theme changed (and the first time), the customization step alone when only the customization did.
export function useThemeEngine() {
  const theme = useStore(theme_store, (s) => s.theme);
  const accent = useStore(theme_store, (s) => s.accent);
  const customBg = useStore(theme_store, (s) => s.customBg);
  const customText = useStore(theme_store, (s) => s.customText);
  const customize = useStore(customize_store);
  const last_theme = useRef<string | null>(null);

  useLayoutEffect(() => {
    const root = document.documentElement;
    const t = { theme, accent, customBg, customText };
    const key = JSON.stringify(t);
    if (last_theme.current !== key) {
      last_theme.current = key;
      theme_step(root, t);
    }
    customization_step(root, t, customize);
  }, [theme, accent, customBg, customText, customize]);
}

// Pages follow the interface's colour scheme. A layout effect, so that the first word reaches the
// native side before the first page is created.
export function usePageColorScheme() {
  const dark = useStore(theme_store, (s) => pages_prefer_dark(s));
  useLayoutEffect(() => {
    native_bridge.setColorScheme(dark).catch((e: unknown) => console.error("[Kiv] set_color_scheme failed", e));
  }, [dark]);
}
