// The interface's menus in the real program under real pointer and keyboard input (xdotool):
// they show above the page web views and the palette, stay inside the window, and close when
// the user clicks into the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitFor } from "./lib/kiv.mjs";
import { startWithTabs, storedTab as tab } from "./lib/state.mjs";
import { INPUT_WAIT, rectNow, middle, clickAt, clickStill, pageShown, tabState, rectOf, xdotool } from "./lib/input.mjs";

const CHROME_MENU = "[data-kiv-chrome-menu]";
const SIDEBAR_MENU = 'body > [role="menu"]';

const menuOpen = (kiv, selector) => rectNow(kiv, selector);
const itemCentre = async (kiv, menu, label) =>
  middle(
    await waitFor(
      () =>
        kiv.eval(`const b = [...document.querySelectorAll(${JSON.stringify(menu + ' [role="menuitem"]')})]
          .find((e) => e.textContent.includes(${JSON.stringify(label)}));
        if (!b) return null;
        const r = b.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };`),
      { what: `the menu item ${label}`, timeout: INPUT_WAIT },
    ),
  );

test("the right-click menu over the toolbar runs Reload on the page, parking the page meanwhile", async (t) => {
  const A = tab(1, "");
  const { kiv, site, win } = await startWithTabs(t, {
    tabs: (s) => [{ ...A, url: s.url("/reloaded") }],
    activeId: A.id,
  });
  await waitFor(() => site.hits("/reloaded") === 1, { what: "the page's first load", timeout: INPUT_WAIT });
  await waitFor(() => pageShown(kiv, A.id), { timeout: INPUT_WAIT, what: "the page in the page area" });

  // The gap between the toolbar's buttons and the address field.
  assert.equal(await kiv.eval("return document.elementFromPoint(325, 60)?.closest('input, button, a') ?? null"), null);
  await clickAt(win, { x: 325, y: 60 }, 3);
  const menu = await waitFor(() => menuOpen(kiv, CHROME_MENU), { timeout: INPUT_WAIT, what: "the right-click menu" });
  const area = await rectNow(kiv, "#kiv-content-area");
  assert.ok(menu.y + menu.height > area.y, "the menu reaches over the page area");
  await waitFor(async () => !(await pageShown(kiv, A.id)), { timeout: INPUT_WAIT, what: "the page to make way for the menu" });

  const reload = await itemCentre(kiv, CHROME_MENU, "Reload");
  assert.equal(
    await kiv.eval(`return document.elementFromPoint(${reload.x}, ${reload.y})?.closest('[role="menuitem"]')?.textContent ?? null`),
    "ReloadCtrl+R",
  );
  await clickAt(win, reload);
  await waitFor(() => site.hits("/reloaded") === 2, { what: "the page to reload", timeout: INPUT_WAIT });
  assert.equal(await menuOpen(kiv, CHROME_MENU), null);
  await waitFor(() => pageShown(kiv, A.id), { timeout: INPUT_WAIT, what: "the page back in the page area" });
});

test("a sidebar menu opened near the bottom of the window stays inside it", async (t) => {
  // Enough tabs that the last row lies in the lower part of the window.
  const tabs = Array.from({ length: 19 }, (_, i) => tab(i + 1, "kiv://newtab"));
  const { kiv, win } = await startWithTabs(t, { tabs: () => tabs, activeId: tabs[0].id });
  const last = await rectOf(kiv, `[data-tab-id="${tabs.at(-1).id}"]`);
  const height = await kiv.eval("return innerHeight");
  assert.ok(last.y > height - 250, `the last row lies near the bottom (${last.y} of ${height})`);

  const at = middle(last);
  await clickAt(win, at, 3);
  const menu = await waitFor(() => menuOpen(kiv, SIDEBAR_MENU), { timeout: INPUT_WAIT, what: "the tab menu" });
  assert.ok(menu.y >= 8 && menu.y + menu.height <= height - 8, `the menu ${JSON.stringify(menu)} stays inside ${height}`);
  assert.ok(menu.x >= 0 && menu.x + menu.width <= (await kiv.eval("return innerWidth")) - 8);

  // Its lowest item is where the pointer can reach it, and choosing it works.
  const close = await waitFor(
    () =>
      kiv.eval(`const b = [...document.querySelectorAll('body > [role="menu"] [role="menuitem"]')].at(-1);
        const r = b.getBoundingClientRect();
        return b.textContent === "Close" ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;`),
    { timeout: INPUT_WAIT, what: "the menu's last item" },
  ).then(middle);
  await clickAt(win, close);
  await waitFor(async () => !(await tabState(kiv)).tabs.some((x) => x.id === tabs.at(-1).id), { timeout: INPUT_WAIT, what: "the tab to close" });
});

test("a click into the page closes a sidebar menu and the new-folder field", async (t) => {
  const A = tab(1, "");
  const B = tab(2, "kiv://newtab");
  const F = { id: "00000000-0000-4000-8000-0000000000f1", name: "Work", expanded: true, pinned: false };
  const { kiv, site, win } = await startWithTabs(t, {
    tabs: (s) => [{ ...A, url: s.url("/page") }, B],
    activeId: A.id,
    folders: [F],
  });
  await waitFor(() => site.hits("/page") === 1, { what: "the page", timeout: INPUT_WAIT });
  await waitFor(() => pageShown(kiv, A.id), { timeout: INPUT_WAIT, what: "the page in the page area" });
  const area = await rectNow(kiv, "#kiv-content-area");
  const inPage = { x: Math.round(area.x + area.width * 0.6), y: Math.round(area.y + area.height * 0.6) };

  for (const [what, selector] of [
    ["the tab menu", `[data-tab-id="${B.id}"]`],
    ["the folder menu", `[data-folder-id="${F.id}"] [data-testid="folder-header"]`],
  ]) {
    await clickStill(kiv, win, selector, 3);
    await waitFor(() => menuOpen(kiv, SIDEBAR_MENU), { what });
    await clickAt(win, inPage);
    await waitFor(async () => (await menuOpen(kiv, SIDEBAR_MENU)) === null, { what: `${what} to close`, timeout: INPUT_WAIT });
    await waitFor(() => pageShown(kiv, A.id), { what: `the page after ${what}`, timeout: INPUT_WAIT });
  }

  // The field's loss of focus submits it, as any other loss of focus does.
  await clickStill(kiv, win, 'button[aria-label="New folder"]');
  await waitFor(() => kiv.eval("return document.activeElement?.placeholder === 'Folder name'"), { timeout: INPUT_WAIT, what: "the new-folder field" });
  await xdotool("type", "--delay", 30, "Later");
  await waitFor(() => kiv.eval("return document.activeElement?.value === 'Later'"), { timeout: INPUT_WAIT, what: "the typed name" });
  await clickAt(win, inPage);
  await waitFor(() => kiv.eval("return !document.querySelector('input[placeholder=\"Folder name\"]')"), {
    what: "the new-folder field to close",
    timeout: INPUT_WAIT,
  });
  assert.deepEqual(
    await kiv.eval("return [...document.querySelectorAll('[data-folder-id]')].map((f) => f.getAttribute('aria-label'))"),
    ["Work", "Later"],
  );
});

test("the right-click menu opened inside the palette shows above it and acts on its field", async (t) => {
  const { kiv, win } = await startWithTabs(t);
  await rectOf(kiv, "#kiv-omnibox");
  // A fresh start on the new-tab page: the keyboard focus is the interface's.
  await waitFor(() => kiv.eval("return document.hasFocus()"), { timeout: INPUT_WAIT, what: "the interface to hold the focus" });
  await xdotool("key", "ctrl+k");
  const field = '[role="dialog"] input';
  await waitFor(() => kiv.eval(`return document.activeElement === document.querySelector(${JSON.stringify(field)})`), {
    what: "the palette's field to take the focus",
    timeout: INPUT_WAIT,
  });
  await xdotool("type", "--delay", 30, "abc");
  await waitFor(() => kiv.eval(`return document.querySelector(${JSON.stringify(field)}).value === "abc"`), { timeout: INPUT_WAIT, what: "the query" });

  await clickStill(kiv, win, field, 3);
  await waitFor(() => menuOpen(kiv, CHROME_MENU), { timeout: INPUT_WAIT, what: "the edit menu" });
  const all = await itemCentre(kiv, CHROME_MENU, "Select all");
  assert.equal(
    await kiv.eval(`return document.elementFromPoint(${all.x}, ${all.y})?.closest('[role="menuitem"]')?.textContent ?? null`),
    "Select allCtrl+A",
    "the menu is the topmost element under the pointer",
  );
  await clickAt(win, all);
  await waitFor(async () => (await menuOpen(kiv, CHROME_MENU)) === null, { timeout: INPUT_WAIT, what: "the menu to close" });
  await xdotool("type", "--delay", 30, "z");
  await waitFor(() => kiv.eval(`return document.querySelector(${JSON.stringify(field)}).value.endsWith("z")`), {
    what: "the typed letter",
    timeout: INPUT_WAIT,
  });
  assert.equal(await kiv.eval(`return document.querySelector(${JSON.stringify(field)}).value`), "z");
});
