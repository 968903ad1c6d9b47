// The user's keyboard in the real program: the browser's shortcuts typed (xdotool) while the
// interface, a page or a frame inside a page holds the focus, the command palette, and where the
// focus lands after each command.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { execFileAsync, makeSession, onboardingDoneScript, startKiv, waitFor, NotYet } from "./lib/kiv.mjs";
import { activeMainWindow, clickAt, press, rectOf, tabState, typeText, xdotool } from "./lib/input.mjs";

const NAMES = ["Alpha", "Bravo", "Charlie", "Delta", "Echo"];
const tabId = (i) => `00000000-0000-4000-8000-00000000000${i + 1}`;

// Every page notes the keys that reach it, so a test can tell that a shortcut never did.
const NOTE_KEYS = `<script>window.keys = []; addEventListener("keydown", (e) => keys.push(e.code), true);</script>`;

async function startSite() {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, "http://x").pathname.slice(1);
    res.setHeader("content-type", "text/html; charset=utf-8");
    if (name === "framed")
      return res.end(`<!doctype html><title>Framed</title>${NOTE_KEYS}<body style="margin:0;background:#a62">
        <iframe id="f" src="/inner" style="width:600px;height:300px;border:0"></iframe></body>`);
    if (name === "inner")
      return res.end(`<!doctype html>${NOTE_KEYS}<body style="margin:0;background:#46a">
        <input id="field" style="width:560px;height:260px;font-size:40px"></body>`);
    res.end(`<!doctype html><title>${name}</title>${NOTE_KEYS}
      <body style="margin:0;height:100vh;background:#2a6;font:40px sans-serif"><input id="field"> ${name}</body>`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: (p) => `http://127.0.0.1:${server.address().port}/${p}`,
    close: () => new Promise((r) => server.close(r)),
  };
}

// The program with one tab for each page name (or internal address), restored from its stored state
// as after a restart, the first of them in front, and its window made the active one.
async function start(t, names) {
  const session = await makeSession();
  const site = await startSite();
  const tabs = names.map((n, i) => {
    const url = n.startsWith("kiv://") ? n : site.url(n);
    return { id: tabId(i), title: n, url, folderId: null, pinned: false };
  });
  const record = { state: { tabs, folders: [], activeId: tabs[0].id, wallpaper: null, closed: [] }, version: 0 };
  const prelude = `${onboardingDoneScript}
    try { if (localStorage.getItem("kiv-state") === null) localStorage.setItem("kiv-state", ${JSON.stringify(JSON.stringify(record))}); } catch {}`;
  const kiv = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: prelude } });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  // The interface has drawn its tab rows and a frame more has passed: its listeners are in place
  // (a loaded machine takes seconds to get there after the document has loaded).
  await waitFor(() => kiv.eval(`return document.querySelectorAll("[data-tab-id]").length === ${tabs.length}`), {
    what: "the interface's tab rows",
  });
  await kiv.eval("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true");
  await kiv.record("kiv-cmd");
  const win = await activeMainWindow(kiv.proc.pid);
  return { kiv, win, tabs };
}

const stored = async (kiv, key) => (await kiv.eval(`return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) || "null")`))?.state;
const activeId = async (kiv) => (await tabState(kiv)).activeId;
const activeUrl = async (kiv) => {
  const state = await tabState(kiv);
  return state.tabs.find((tab) => tab.id === state.activeId)?.url;
};

// Waits until the keyboard focus is in exactly this web view ("main" is the interface's).
async function focusIn(kiv, label) {
  await waitFor(
    async () => {
      const held = (await kiv.webviews()).filter((v) => v.focus).map((v) => v.label);
      if (held.length === 1 && held[0] === label) return true;
      throw new NotYet(`the focus is in ${JSON.stringify(held)}`);
    },
    { what: `the keyboard focus in ${label}` },
  );
}

// Waits until a tab's page stands in the page area, loaded.
async function shown(kiv, label) {
  await waitFor(
    async () => {
      const v = (await kiv.webviews()).find((w) => w.label === label);
      if (!v || !v.visible || !(v.rect.x > 0)) return false;
      return kiv.eval("return document.readyState === 'complete' && location.protocol === 'http:'", label);
    },
    { what: `the page of ${label} in the page area` },
  );
}

// Clicks into the page in front, as a user does before typing into it.
async function clickPage(kiv, win, label) {
  await shown(kiv, label);
  const area = await rectOf(kiv, "[data-kiv-webview-host]");
  await clickAt(win, { x: area.x + 400, y: area.y + 200 });
  await focusIn(kiv, label);
}

const setLayout = (layout) => execFileAsync("setxkbmap", ["-layout", layout]);
const pageKeys = (kiv, label) => kiv.eval("return window.keys", label);
const paletteInput = `[role="dialog"] input`;
const paletteOpen = (kiv) => kiv.eval(`return !!document.querySelector('${paletteInput}')`);

const holdsFocus = (kiv, selector) =>
  waitFor(() => kiv.eval(`return document.activeElement === document.querySelector(${JSON.stringify(selector)})`), {
    what: `${selector} to hold the focus`,
  });

// Types into the interface field that holds the focus and waits until the text has reached it.
async function typedInto(kiv, selector, text) {
  await holdsFocus(kiv, selector);
  await typeText(text);
  await waitFor(
    async () => {
      const value = await kiv.eval(`return document.querySelector(${JSON.stringify(selector)})?.value`);
      if (value === text) return true;
      throw new NotYet(`the field holds ${JSON.stringify(value)}`);
    },
    { what: `"${text}" typed into ${selector}` },
  );
}

test("Ctrl+Tab, Ctrl+W, Ctrl+T, Ctrl+L and Ctrl+, from a focused page and from the interface: one press, one command, the focus where the user looks", async (t) => {
  const { kiv, win, tabs } = await start(t, NAMES);
  await clickPage(kiv, win, tabs[0].id);

  // Four quick presses move exactly four tabs, wherever each one lands; Ctrl+D after them
  // bookmarks the page in front when it came, so nothing moved in between.
  for (let i = 0; i < 4; i++) await press("ctrl+Tab");
  await press("ctrl+d");
  await waitFor(async () => (await stored(kiv, "kiv-bookmarks"))?.bookmarks.length === 1, { what: "the bookmark" });
  assert.deepEqual((await stored(kiv, "kiv-bookmarks")).bookmarks.map((b) => b.url), [tabs[4].url]);
  assert.equal(await activeId(kiv), tabs[4].id);
  await focusIn(kiv, tabs[4].id);

  // One press at a time from each page in front: each comes from that page, once.
  const earlier = (await kiv.events("kiv-cmd")).length;
  for (const i of [3, 2, 1, 0]) {
    await press("ctrl+shift+Tab");
    await waitFor(async () => (await activeId(kiv)) === tabs[i].id, { what: `${NAMES[i]} in front` });
    await focusIn(kiv, tabs[i].id);
  }
  assert.deepEqual(
    (await kiv.events("kiv-cmd")).slice(earlier),
    [4, 3, 2, 1].map((i) => ({ cmd: "prev-tab", label: tabs[i].id })),
  );
  assert.ok(kiv.stderrLines().includes(`[kiv] cmd bridge: prev-tab (from ${tabs[1].id})`));
  // Only the page in front stands in the window, and the keys taken never reached a page.
  await waitFor(
    async () => {
      const shown = (await kiv.webviews()).filter((v) => v.visible && v.label !== "main").map((v) => v.label);
      if (shown.length === 1 && shown[0] === tabs[0].id) return true;
      throw new NotYet(`shown: ${JSON.stringify(shown)}`);
    },
    { what: "only the page in front shown" },
  );
  for (const tab of tabs) {
    await waitFor(() => kiv.eval("return document.readyState === 'complete' && location.protocol === 'http:'", tab.id), {
      what: `${tab.title} loaded`,
    });
    const seen = await pageKeys(kiv, tab.id);
    assert.ok(!seen.includes("Tab") && !seen.includes("KeyD"), `${tab.title} saw ${seen}`);
  }

  // Ctrl+W closes the page in front; its neighbour comes to the front and takes the keyboard.
  await press("ctrl+w");
  await waitFor(async () => (await tabState(kiv)).tabs.length === 4, { what: "the tab to close" });
  assert.equal((await tabState(kiv)).tabs[0].id, tabs[1].id);
  assert.equal(await activeId(kiv), tabs[1].id);
  await focusIn(kiv, tabs[1].id);

  // Ctrl+T from the page: a new tab, and what is typed next lands in the address field.
  await press("ctrl+t");
  await waitFor(async () => (await tabState(kiv)).tabs.length === 5, { what: "the new tab" });
  await focusIn(kiv, "main");
  await typedInto(kiv, "#kiv-omnibox", "typed after ctrl t");

  // Ctrl+W from the interface's field closes the new tab; the page in front takes the keyboard.
  await press("ctrl+w");
  await waitFor(async () => (await tabState(kiv)).tabs.length === 4, { what: "the new tab to close" });
  const back = await activeId(kiv);
  assert.ok(tabs.some((tab) => tab.id === back));
  await focusIn(kiv, back);

  // Ctrl+L from the page: the address field, typed into at once.
  await press("ctrl+l");
  await focusIn(kiv, "main");
  await typedInto(kiv, "#kiv-omnibox", "typed after ctrl l");
  await press("Escape");

  // Ctrl+, from a page: the settings page, and the keyboard still reaches the interface: Ctrl+K
  // and typing work without a click.
  await clickPage(kiv, win, back);
  await press("ctrl+comma");
  await waitFor(async () => (await activeUrl(kiv)) === "kiv://settings", { what: "the settings page in front" });
  await focusIn(kiv, "main");
  await press("ctrl+k");
  await waitFor(() => paletteOpen(kiv), { what: "the palette" });
  await typedInto(kiv, paletteInput, "typed after ctrl comma");
  await press("Escape");
  await waitFor(async () => !(await paletteOpen(kiv)), { what: "the palette to close" });

  // Ctrl+Tab from the interface on the settings page moves one tab, to a page that takes the keyboard.
  await focusIn(kiv, "main");
  const order = (await tabState(kiv)).tabs.map((tab) => tab.id);
  const next = order[(order.indexOf(await activeId(kiv)) + 1) % order.length];
  await press("ctrl+Tab");
  await waitFor(async () => (await activeId(kiv)) === next, { what: "the next tab in front" });
  await focusIn(kiv, next);
});

test("Ctrl+Tab and Ctrl+Shift+Tab pressed quickly in the interface: every press moves one tab", async (t) => {
  const { kiv, tabs } = await start(t, Array(5).fill("kiv://newtab"));
  await focusIn(kiv, "main");
  const index = async () => {
    const id = await activeId(kiv);
    return tabs.findIndex((tab) => tab.id === id);
  };
  for (let i = 0; i < 6; i++) await press("ctrl+Tab");
  await waitFor(async () => (await kiv.events("kiv-cmd")).length === 6, { what: "six presses" });
  assert.deepEqual(await kiv.events("kiv-cmd"), Array(6).fill({ cmd: "next-tab", label: "main" }));
  await waitFor(async () => (await index()) === 1, { what: "six moves along five tabs" });
  for (let i = 0; i < 3; i++) await press("ctrl+shift+Tab");
  await waitFor(async () => (await kiv.events("kiv-cmd")).length === 9, { what: "three more presses" });
  await waitFor(async () => (await index()) === 3, { what: "three moves back" });
  // On a new-tab page the address field takes what is typed next.
  await typedInto(kiv, "#kiv-omnibox", "typed after ctrl shift tab");
});

test("the command palette: Ctrl+K opens it, typing filters, arrows and Enter run an entry, Escape closes it", async (t) => {
  const { kiv, win, tabs } = await start(t, NAMES.slice(0, 3));
  await clickPage(kiv, win, tabs[0].id);
  const rows = () =>
    kiv.eval(`return [...document.querySelectorAll('[role="dialog"] button[aria-selected]')]
      .map((b) => ({ text: b.textContent, selected: b.getAttribute("aria-selected") === "true" }))`);
  // The pointer stays off the palette's rows: a row under it would take the selection.
  await xdotool("mousemove", "--window", win, 5, 815);

  await press("ctrl+k");
  await waitFor(() => paletteOpen(kiv), { what: "the palette" });
  await focusIn(kiv, "main");
  const all = await waitFor(async () => {
    const r = await rows();
    return r.some((row) => row.text.startsWith("Charlie")) ? r : null;
  }, { what: "the palette's entries" });
  await typedInto(kiv, paletteInput, "charl");
  const filtered = await waitFor(async () => {
    const r = await rows();
    return r.length < all.length ? r : null;
  }, { what: "the entries to be filtered" });
  assert.ok(filtered.length >= 1 && filtered.every((row) => row.text.toLowerCase().includes("charl")), JSON.stringify(filtered));
  assert.ok(filtered[0].selected);

  // Escape closes it; the page it hid comes back and takes the keyboard again.
  await press("Escape");
  await waitFor(async () => !(await paletteOpen(kiv)), { what: "the palette to close" });
  await focusIn(kiv, tabs[0].id);
  assert.equal(await activeId(kiv), tabs[0].id);

  // Opened afresh: an empty query. Down, Down, Up selects the second of the open tabs' rows, and
  // Enter brings that tab to the front.
  await press("ctrl+k");
  await waitFor(() => paletteOpen(kiv), { what: "the palette again" });
  await typedInto(kiv, paletteInput, "127.0.0.1");
  const listed = await waitFor(async () => {
    const r = await rows();
    return r.length >= 3 && r[0].text.startsWith("Alpha") ? r : null;
  }, { what: "the open tabs listed" });
  assert.equal(listed[1].text.startsWith("Bravo"), true, JSON.stringify(listed));
  for (const key of ["Down", "Down", "Up"]) await press(key);
  await waitFor(async () => (await rows())[1]?.selected, { what: "the second row selected" });
  await press("Return");
  await waitFor(async () => (await activeId(kiv)) === tabs[1].id, { what: "Bravo in front" });
  await waitFor(async () => !(await paletteOpen(kiv)), { what: "the palette to close after Enter" });
  await focusIn(kiv, tabs[1].id);

  // Ctrl+K again while it is open closes it; nothing else happens.
  await press("ctrl+k");
  await waitFor(() => paletteOpen(kiv), { what: "the palette once more" });
  await press("ctrl+k");
  await waitFor(async () => !(await paletteOpen(kiv)), { what: "Ctrl+K to close the palette" });
  assert.equal(await activeId(kiv), tabs[1].id);
  await focusIn(kiv, tabs[1].id);

  // On a Russian layout the key that carries K still opens it.
  await xdotool("mousemove", "--window", win, 5, 815);
  t.after(() => setLayout("us").catch(() => {}));
  await setLayout("ru");
  await press("ctrl+Cyrillic_el");
  await waitFor(() => paletteOpen(kiv), { what: "the palette from the Russian layout" });
  await holdsFocus(kiv, paletteInput);
  await press("Escape");
  await waitFor(async () => !(await paletteOpen(kiv)), { what: "the palette to close" });
});

test("find, bookmark and the zoom keys from a focused page; the page keeps every other key", async (t) => {
  const { kiv, win, tabs } = await start(t, ["Alpha"]);
  const id = tabs[0].id;
  await clickPage(kiv, win, id);
  const zoom = async () => (await kiv.webviews()).find((v) => v.label === id).zoom;

  for (const [keys, factor] of [
    ["ctrl+equal", 1.1],
    ["ctrl+KP_Add", 1.25],
    ["ctrl+minus", 1.1],
    ["ctrl+KP_Subtract", 1],
    ["ctrl+minus", 0.9],
    ["ctrl+0", 1],
    ["ctrl+equal", 1.1],
    ["ctrl+KP_0", 1],
  ]) {
    await press(keys);
    await waitFor(async () => Math.abs((await zoom()) - factor) < 1e-6, { what: `${keys} to zoom to ${factor}` });
  }
  await focusIn(kiv, id);

  await press("ctrl+d");
  await waitFor(async () => (await stored(kiv, "kiv-bookmarks"))?.bookmarks.length === 1, { what: "the bookmark" });
  assert.equal((await stored(kiv, "kiv-bookmarks")).bookmarks[0].url, tabs[0].url);
  await press("ctrl+d");
  await waitFor(async () => (await stored(kiv, "kiv-bookmarks")).bookmarks.length === 0, { what: "the bookmark to go" });
  await focusIn(kiv, id);

  // Keys that are no shortcut reach the page: typed text lands in its field.
  await kiv.eval("document.getElementById('field').focus(); return true", id);
  await typeText("qz");
  await waitFor(() => kiv.eval("return document.getElementById('field').value === 'qz'", id), { what: "the page's field to take the text" });
  const seen = await pageKeys(kiv, id);
  assert.ok(seen.includes("KeyQ") && seen.includes("KeyZ"), String(seen));
  for (const code of ["Equal", "Minus", "Digit0", "NumpadAdd", "NumpadSubtract", "Numpad0", "KeyD"])
    assert.ok(!seen.includes(code), `the page saw ${code}`);

  // Ctrl+F: the find bar, whose field takes what is typed next.
  await press("ctrl+f");
  await waitFor(() => kiv.eval("return !!document.querySelector('[data-kiv-find-bar] input')"), { what: "the find bar" });
  await focusIn(kiv, "main");
  await typedInto(kiv, "[data-kiv-find-bar] input", "Alp");
  assert.ok(!(await pageKeys(kiv, id)).includes("KeyF"));
});

test("Ctrl+K with the focus in a frame inside the page opens the palette", async (t) => {
  const { kiv, win, tabs } = await start(t, ["framed"]);
  const id = tabs[0].id;
  await shown(kiv, id);
  await waitFor(() => kiv.eval("return document.getElementById('f').contentDocument?.readyState === 'complete'", id), { what: "the frame" });
  const area = await rectOf(kiv, "[data-kiv-webview-host]");
  await clickAt(win, { x: area.x + 100, y: area.y + 100 });
  await focusIn(kiv, id);
  await waitFor(
    () => kiv.eval("return document.activeElement?.id === 'f' && document.getElementById('f').contentDocument.activeElement?.id === 'field'", id),
    { what: "the focus in the frame's field" },
  );

  await press("ctrl+k");
  await waitFor(() => paletteOpen(kiv), { what: "the palette" });
  await focusIn(kiv, "main");
  await typedInto(kiv, paletteInput, "from the frame");
  assert.deepEqual(await kiv.events("kiv-cmd"), [{ cmd: "palette", label: id }]);
  assert.ok(!(await kiv.eval("return document.getElementById('f').contentWindow.keys", id)).includes("KeyK"));
});
