import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MotionGlobalConfig } from "framer-motion";
import { useState } from "react";
import { useStore } from "zustand";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { tab_store } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { install_fake_ipc } from "../test/fake_ipc";
import { customize_store, type BlockId } from "../theme/customize_store";
import { theme_defaults, theme_store } from "../theme/theme_store";
import { AppearanceTab } from "./appearance_tab";

function Harness() {
  const [block, setBlock] = useState<BlockId>("sidebar");
  const accent = useStore(theme_store, (s) => s.accent);
  return <AppearanceTab accent={accent} block={block} onBlock={setBlock} />;
}

const editor = () => within(screen.getByTestId("block-editor"));
const panel = () => within(screen.getByTestId("block-editor").parentElement!);
const sliderValue = (scope: ReturnType<typeof within>, label: string) => (scope.getByLabelText(label) as HTMLInputElement).value;
const shownValue = (scope: ReturnType<typeof within>, label: string) => scope.getByLabelText(label).closest("label")!.querySelector("span:last-child")!.textContent;

// Drawing a whole settings tab can take seconds on a loaded machine.
vi.setConfig({ testTimeout: 20_000 });

let fake: ReturnType<typeof install_fake_ipc>;
beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});
beforeEach(() => {
  fake = install_fake_ipc(() => null);
  locale_store.setState({ locale: "en" });
  theme_store.setState({ ...theme_defaults });
  customize_store.getState().reset();
  tab_store.setState({ wallpaper: null });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
});

describe("theme and accent", () => {
  test("the custom card shows the custom colours; another card hides them and keeps the colours", async () => {
    render(<Harness />);
    expect(screen.queryByTestId("custom-colors")).toBeNull();
    fireEvent.click(screen.getByTestId("theme-card-custom"));
    const colours = within(screen.getByTestId("custom-colors"));
    expect(colours.getByText("#1D1B2E")).toBeTruthy();
    expect(colours.getByText("#F0EADA")).toBeTruthy();
    fireEvent.change(colours.getByLabelText("Background"), { target: { value: "#102030" } });
    expect(theme_store.getState().customBg).toBe("#102030");
    expect(colours.getByText("#102030")).toBeTruthy();

    fireEvent.click(screen.getByTestId("theme-card-dark"));
    await waitFor(() => expect(screen.queryByTestId("custom-colors")).toBeNull());
    expect(theme_store.getState()).toMatchObject({ theme: "dark", customBg: "#102030", customText: "#f0eada" });
  });

  test("a preset's value typed in the accent input marks that preset", () => {
    render(<Harness />);
    expect(screen.getByRole("button", { name: "Coral" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.change(screen.getByTestId("accent-input"), { target: { value: "#a98ed6" } });
    expect(theme_store.getState().accent).toBe("#a98ed6");
    expect(screen.getByRole("button", { name: "Lilac" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Coral" }).getAttribute("aria-pressed")).toBe("false");
  });
});

describe("customization", () => {
  test("sliders show their settings the way the table says", () => {
    render(<Harness />);
    expect(shownValue(panel(), "Glass opacity")).toBe("50%");
    expect(shownValue(panel(), "Letter spacing")).toBe("0");
    expect(shownValue(panel(), "Font weight")).toBe("400");
    fireEvent.change(panel().getByLabelText("Glass opacity"), { target: { value: "10" } });
    expect(customize_store.getState().glassOpacity).toBe(0.1);
    expect(shownValue(panel(), "Glass opacity")).toBe("10%");
  });

  test("the accent gradient's second colour shows only while it is on, and keeps its value when off", () => {
    render(<Harness />);
    const toggle = () => fireEvent.click(screen.getByRole("switch", { name: "Accent gradient" }));
    expect(screen.queryByTestId("accent2-input")).toBeNull();
    toggle();
    fireEvent.change(screen.getByTestId("accent2-input"), { target: { value: "#112233" } });
    expect(screen.getByTestId("accent-gradient-strip").style.background).toContain("linear-gradient");
    toggle();
    expect(screen.queryByTestId("accent-gradient-strip")).toBeNull();
    expect(customize_store.getState()).toMatchObject({ accentGradient: false, accent2: "#112233" });
  });

  test("the block editor starts on the sidebar and shows the chosen block's own values", () => {
    render(<Harness />);
    expect(screen.getByTestId("block-pill-sidebar").getAttribute("aria-pressed")).toBe("true");
    expect(sliderValue(editor(), "Blur")).toBe("44");
    fireEvent.click(editor().getByRole("button", { name: "Tabs" }));
    expect([sliderValue(editor(), "Blur"), sliderValue(editor(), "Corner radius"), sliderValue(editor(), "Background opacity"), sliderValue(editor(), "Border")]).toEqual([
      "0",
      "8",
      "16",
      "0",
    ]);
    fireEvent.change(editor().getByLabelText("Hue"), { target: { value: "90" } });
    expect(customize_store.getState().sections.tab.hueRotate).toBe(90);
    expect(customize_store.getState().sections.sidebar.hueRotate).toBe(0);
  });

  test("a block's text colour can be set and cleared with ✕", () => {
    render(<Harness />);
    const picker = () => editor().getByLabelText("Text color") as HTMLInputElement;
    const clear = () => editor().queryByRole("button", { name: "Text color ✕" });
    expect([picker().value, clear()]).toEqual(["#181614", null]);
    fireEvent.change(picker(), { target: { value: "#ffeedd" } });
    expect(customize_store.getState().sections.sidebar.textColor).toBe("#ffeedd");
    fireEvent.click(clear()!);
    expect(customize_store.getState().sections.sidebar.textColor).toBe("");
    expect([picker().value, clear()]).toEqual(["#181614", null]);
  });

  test("the block pills read in Russian", () => {
    locale_store.setState({ locale: "ru" });
    render(<Harness />);
    expect(screen.getAllByTestId(/^block-pill-/).map((b) => b.textContent)).toEqual(["Тайтлбар", "Сайдбар", "Контент", "Адресная строка", "Вкладки"]);
  });

  test("reset returns every slider and block field to its default on screen, and leaves the theme alone", () => {
    render(<Harness />);
    act(() => theme_store.getState().setTheme("light"));
    fireEvent.change(panel().getByLabelText("Glass opacity"), { target: { value: "80" } });
    fireEvent.change(editor().getByLabelText("Blur"), { target: { value: "3" } });
    fireEvent.change(editor().getByLabelText("Background color"), { target: { value: "#333333" } });
    fireEvent.click(screen.getByRole("button", { name: "Reset to defaults" }));
    expect(shownValue(panel(), "Glass opacity")).toBe("50%");
    expect(sliderValue(editor(), "Blur")).toBe("44");
    expect((editor().getByLabelText("Background color") as HTMLInputElement).value).toBe("#181614");
    expect(theme_store.getState().theme).toBe("light");
  });
});

describe("wallpaper", () => {
  const pick = (files: File[]) => fireEvent.change(screen.getByTestId("settings-wallpaper-input"), { target: { files } });

  test("a picked file becomes the wallpaper, shown in the preview, and can be removed", async () => {
    render(<Harness />);
    expect(screen.getByRole("button", { name: "Choose image" })).toBeTruthy();
    pick([new File(["x"], "a.png", { type: "image/png" })]);
    await waitFor(() => expect(tab_store.getState().wallpaper).toMatch(/^data:image\/png;base64,/));
    expect(screen.getByTestId("wallpaper-preview").style.backgroundImage).toContain("data:image/png");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(tab_store.getState().wallpaper).toBeNull();
    expect(screen.queryByTestId("wallpaper-preview")).toBeNull();
  });

  test("picking nothing changes nothing; a wallpaper too large to keep is refused with a note", async () => {
    render(<Harness />);
    pick([]);
    expect(tab_store.getState().wallpaper).toBeNull();
    const setWallpaper = vi.spyOn(tab_store.getState(), "setWallpaper").mockReturnValue(false);
    pick([new File(["x"], "big.png", { type: "image/png" })]);
    await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("too large"));
    expect(setWallpaper).toHaveBeenCalledOnce();
  });
});
