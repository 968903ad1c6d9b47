import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { new_tab, tab_store } from "../tabs/tab_store";
import { ChromeMenu, menu_height, menu_position, type MenuItem } from "./chrome_menu";

let ipc: ReturnType<typeof install_fake_ipc>;
const labels = () => screen.queryAllByRole("menuitem").map((b) => [b.textContent, (b as HTMLButtonElement).disabled]);

function page(url: string) {
  const tab = new_tab(url);
  tab_store.setState({ tabs: [tab], activeId: tab.id, closed: [] });
  return tab;
}

beforeEach(() => {
  localStorage.clear();
  ipc = install_fake_ipc(() => null);
  document.body.innerHTML = "";
});
afterEach(() => {
  cleanup();
  ipc.uninstall();
});

describe("chrome_menu", () => {
  test("an input gets the edit items, the background the navigation items", () => {
    page("kiv://newtab");
    render(
      <>
        <input data-testid="field" />
        <div data-testid="bg" />
        <ChromeMenu />
      </>,
    );
    fireEvent.contextMenu(screen.getByTestId("field"));
    expect(labels().map(([l]) => l)).toEqual([
      "CutCtrl+X",
      "CopyCtrl+C",
      "PasteCtrl+V",
      "Select allCtrl+A",
    ]);
    const ev = fireEvent.contextMenu(screen.getByTestId("bg"));
    expect(ev).toBe(false);
    expect(labels()).toEqual([
      ["New tabCtrl+T", false],
      ["Back", true],
      ["Forward", true],
      ["ReloadCtrl+R", true],
      ["SettingsCtrl+,", false],
    ]);
    fireEvent.click(screen.getByText("Back"));
    expect(ipc.calls).toEqual([]);
    act(() => {
      fireEvent.keyDown(window, { key: "Escape" });
    });
    expect(labels()).toEqual([]);
  });

  test("an element's own menu wins; back on a web page runs in that tab", () => {
    const tab = page("https://a.test/");
    render(
      <>
        <div data-testid="own" onContextMenu={(e) => e.preventDefault()} />
        <div data-testid="bg" />
        <ChromeMenu />
      </>,
    );
    fireEvent.contextMenu(screen.getByTestId("own"));
    expect(labels()).toEqual([]);
    fireEvent.contextMenu(screen.getByTestId("bg"));
    fireEvent.click(screen.getByText("Back"));
    expect(ipc.calls.map((c) => [c.cmd, c.args])).toEqual([["webview_go_back", { label: tab.id }]]);
    expect(labels()).toEqual([]);
  });

  test("placement keeps 8 px inside the right and bottom edges", () => {
    const edit: MenuItem[] = Array(4).fill({ label: "x" });
    const nav: MenuItem[] = [{}, { sep: true }, {}, {}, {}, { sep: true }, {}];
    expect([menu_height(edit), menu_height(nav)]).toEqual([140, 194]);
    expect(menu_position(950, 750, nav, 1000, 800)).toEqual({ left: 1000 - 224 - 8, top: 800 - 194 - 8 });
    expect(menu_position(10, 20, edit, 1000, 800)).toEqual({ left: 10, top: 20 });
  });
});
