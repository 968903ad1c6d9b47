import { afterEach, describe, expect, test, vi } from "vitest";
import { create_customize_store, customize_defaults } from "./customize_store";
import { theme_store } from "./theme_store";
import { tab_store } from "../tabs/tab_store";

afterEach(() => localStorage.clear());

const stored = (state: unknown, version: unknown = 2) =>
  localStorage.setItem("kiv-customize-v2", JSON.stringify({ state, version }));

describe("loading", () => {
  test("blocks are rebuilt from the five defaults; unknown blocks go, unknown block fields stay", () => {
    stored({ sections: { sidebar: { blur: 10, extra: 1 }, bogus: { blur: 3 }, tab: {} } });
    const s = create_customize_store().getState();
    const d = customize_defaults();
    expect(s.sections.sidebar).toEqual({ ...d.sections.sidebar, blur: 10, extra: 1 });
    expect(Object.keys(s.sections)).toEqual(["titlebar", "sidebar", "content", "address", "tab"]);
    expect(s.sections.tab).toEqual(d.sections.tab);
    expect(s.radius).toBe(12);
  });

  test("settings lie over the defaults; a record of an earlier version keeps every setting of its kind", () => {
    stored({ radius: 20, buttonStyle: "outline" });
    expect(create_customize_store().getState()).toMatchObject({ radius: 20, buttonStyle: "outline", glassBlur: 44 });
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    stored({ radius: 20, glassBlur: "wide", sections: { sidebar: { blur: 10 } } }, 1);
    const s = create_customize_store().getState();
    expect(s.radius).toBe(20);
    expect(s.glassBlur).toBe(44);
    expect(s.sections.sidebar.blur).toBe(10);
    expect(s.sections.sidebar.radius).toBe(0);
  });
});

describe("actions", () => {
  test("setSection patches one block in a new sections object", () => {
    const store = create_customize_store();
    const before = store.getState().sections;
    store.getState().setSection("tab", { radius: 3 });
    const after = store.getState().sections;
    expect(after).not.toBe(before);
    expect(after.tab.radius).toBe(3);
    expect(after.sidebar).toBe(before.sidebar);
    expect(JSON.parse(localStorage.getItem("kiv-customize-v2")!)).toMatchObject({ version: 2, state: { sections: { tab: { radius: 3 } } } });
  });

  test("reset restores every customization with fresh blocks and keeps theme, accent and wallpaper", () => {
    theme_store.setState({ theme: "glass", accent: "#123456", customBg: "#000001" });
    tab_store.setState({ wallpaper: "data:image/png;base64,AAAA" });
    const store = create_customize_store();
    store.getState().set({ radius: 2, performanceMode: true });
    store.getState().setSection("sidebar", { blur: 1 });
    store.getState().reset();
    expect(store.getState()).toMatchObject(customize_defaults());
    // The reset blocks are copies: editing them leaves the next reset's defaults alone.
    store.getState().sections.sidebar.blur = 99;
    store.getState().reset();
    expect(store.getState().sections.sidebar.blur).toBe(44);
    expect(theme_store.getState()).toMatchObject({ theme: "glass", accent: "#123456", customBg: "#000001" });
    expect(tab_store.getState().wallpaper).toBe("data:image/png;base64,AAAA");
  });
});
