// The two native pop-ups in the real program: the UI pop-up (a child web view above the
// tabs) and the translation pop-up (a pop-over of the window main with a generated page).
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { spawn } from "node:child_process";
import path from "node:path";
import { makeSession, startKiv, waitFor, sleep, execFileAsync, windows } from "./lib/kiv.mjs";
import { activeMainWindow, INPUT_WAIT } from "./lib/input.mjs";

const UI = "kiv-ui-popup";
const TR = "kiv-tr-popup";

async function startProgram(t) {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  // A pop-up opens from a window that is up and in front, as a user's does: the window manager
  // making the window active after a pop-up of it took the keyboard would take the keyboard back.
  await activeMainWindow(kiv.proc.pid);
  // The interface closes any native pop-up when it mounts ("none is open at start"); a test
  // opens one only after that.
  await waitFor(async () => (await kiv.answered("ui_popup_close")).length > 0, {
    what: "the interface's close of the pop-ups at start",
  });
  return { session, kiv };
}

const popupPage = (body, colour = "rgb(200, 30, 40)") =>
  `<!doctype html><html><head><style>html,body{margin:0;height:100%;background:${colour}}</style></head>
   <body>${body}</body></html>`;

async function popups(kiv, label) {
  return (await kiv.webviews()).filter((v) => v.label === label);
}

async function exists(kiv, label) {
  return (await kiv.invoke("webview_exists", { label })).value;
}

// The X windows of the program with their screen geometry.
async function xWindows(pid) {
  const out = [];
  for (const id of await windows(["--onlyvisible", "--pid", String(pid)])) {
    // A window that went between the search and this read (a pop-up closing) is no longer there.
    const g = (await execFileAsync("xdotool", ["getwindowgeometry", "--shell", id]).catch(() => ({ stdout: null }))).stdout;
    if (g === null) continue;
    const v = Object.fromEntries(g.trim().split("\n").map((l) => l.split("=")));
    out.push({ id, x: +v.X, y: +v.Y, width: +v.WIDTH, height: +v.HEIGHT });
  }
  return out;
}

async function mainXWindow(pid) {
  return waitFor(async () => (await xWindows(pid)).find((w) => w.width === 1280 && w.height === 820), {
    what: "the window main on the X server",
  });
}

async function capture(kiv, file) {
  const main = await mainXWindow(kiv.proc.pid);
  await execFileAsync("import", ["-window", main.id, file]);
  return file;
}

async function pixel(file, x, y) {
  const { stdout } = await execFileAsync("convert", [file, "-format", `%[pixel:p{${x},${y}}]`, "info:"]);
  return stdout.trim();
}

test("the UI pop-up shows the interface's page above the tabs and reports its actions", async (t) => {
  const { session, kiv } = await startProgram(t);
  await kiv.record("kiv-ui");

  // An argument error changes nothing.
  const missing = await kiv.invoke("ui_popup_open", { x: 0, y: 0, width: 10, height: 10 });
  assert.equal(missing.ok, false);
  assert.match(missing.error, /ui_popup_open.*html/);
  assert.equal(await exists(kiv, UI), false);

  assert.deepEqual(
    await kiv.invoke("ui_popup_open", { html: popupPage("<p id=p>first</p>"), x: 10, y: 20, width: 300, height: 200 }),
    { ok: true, value: null },
  );
  await waitFor(() => kiv.eval("return document.getElementById('p')?.textContent === 'first'", UI), {
    what: "the first page",
  });
  assert.equal(await exists(kiv, UI), true);
  const bad = await kiv.invoke("ui_popup_open", { html: 5, x: 0, y: 0, width: 1, height: 1 });
  assert.equal(bad.ok, false);
  assert.equal(await kiv.eval("return document.getElementById('p').textContent", UI), "first");

  // Opening again replaces the pop-up; width 0 and a negative height give 1 logical pixel.
  const russian = "Загрузки — «готово» ✓ 100%";
  const html = popupPage(`<p id=p>${russian}</p>
    <a id=vpn href="kiv-ui://vpn">vpn</a>
    <a id=close href="kiv-ui://close///">close</a>
    <a id=open href="kiv-ui://open:4f1e9c2a-77b0-4d35-9e0a-2b8c6d1f3e57">open</a>
    <a id=web href="http://127.0.0.1:9/">web</a>`);
  assert.deepEqual(await kiv.invoke("ui_popup_open", { html, x: 5.5, y: 30, width: 0, height: -4 }), {
    ok: true,
    value: null,
  });
  const [popup, ...others] = await popups(kiv, UI);
  assert.equal(others.length, 0, "one pop-up only");
  assert.deepEqual(popup.rect, { x: 5.5, y: 30, width: 1, height: 1 });
  assert.ok(popup.uri.startsWith("data:text/html;charset=utf-8;base64,"), popup.uri.slice(0, 60));
  await waitFor(() => kiv.eval("return !!document.getElementById('web')", UI), { what: "the second page" });
  assert.equal(await kiv.eval("return document.getElementById('p').textContent", UI), russian);
  assert.deepEqual(await kiv.eval("return [innerWidth, innerHeight]", UI), [1, 1]);

  // Back to a usable size: the pop-up takes the focus and keeps it.
  await kiv.invoke("ui_popup_open", { html, x: 40, y: 60, width: 320, height: 240 });
  await waitFor(() => kiv.eval("return !!document.getElementById('web')", UI), { what: "the third page" });
  await waitFor(async () => (await popups(kiv, UI))[0]?.focus, { what: "the pop-up to take the focus" });

  for (const id of ["vpn", "close", "open", "web"])
    await kiv.eval(`document.getElementById(${JSON.stringify(id)}).click(); return true`, UI);
  const events = await waitFor(async () => {
    const e = await kiv.events("kiv-ui");
    return e.length >= 3 ? e : null;
  }, { what: "three kiv-ui events" });
  await sleep(300);
  assert.deepEqual(await kiv.events("kiv-ui"), [
    { action: "vpn" },
    { action: "close" },
    { action: "open:4f1e9c2a-77b0-4d35-9e0a-2b8c6d1f3e57" },
  ]);
  assert.equal(events.length, 3);
  // Neither the actions nor the web link took the page away.
  assert.ok((await kiv.eval("return location.href", UI)).startsWith("data:"));
  assert.equal(await kiv.eval("return document.getElementById('p').textContent", UI), russian);

  // Other ways of leaving the page are refused too.
  await kiv.eval("location.href = 'about:blank'; return true", UI);
  await kiv.eval("window.open('http://127.0.0.1:9/'); return true", UI);
  await sleep(300);
  assert.ok((await kiv.eval("return location.href", UI)).startsWith("data:"));
  assert.equal((await kiv.events("kiv-ui")).length, 3);
  assert.deepEqual((await kiv.webviews()).map((v) => v.label).sort(), [UI, "main"].sort());

  // The pop-up's page has no way to the program's commands.
  assert.equal(await kiv.eval("return typeof window.__kivIpc + typeof window.webkit?.messageHandlers?.kiv", UI), "undefinedundefined");

  // Drawn where asked.
  const shotFile = path.join(session.root, "ui-popup.png");
  await waitFor(async () => (await pixel(await capture(kiv, shotFile), 200, 180)) === "srgb(200,30,40)", {
    what: "the pop-up's page on screen",
  });

  assert.deepEqual(await kiv.invoke("ui_popup_close"), { ok: true, value: null });
  assert.equal(await exists(kiv, UI), false);
  assert.deepEqual(await kiv.invoke("ui_popup_close"), { ok: true, value: null });
  assert.equal(await exists(kiv, UI), false);
  assert.deepEqual(await popups(kiv, UI), []);
});

test("the UI pop-up stays above a tab created after it", async (t) => {
  const { session, kiv } = await startProgram(t);
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/html");
    res.end(popupPage("tab", "rgb(20, 40, 220)"));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const shotFile = path.join(session.root, "over-tab.png");
  const at = async (x, y) => pixel(shotFile, x, y);

  await kiv.invoke("ui_popup_open", { html: popupPage("<p id=p>over</p>"), x: 100, y: 100, width: 200, height: 150 });
  await waitFor(async () => (await pixel(await capture(kiv, shotFile), 200, 175)) === "srgb(200,30,40)", {
    what: "the pop-up on screen",
  });
  const created = await kiv.invoke("webview_create", {
    label: "0b6f3c7e-2d1a-4c5b-9e8f-7a6b5c4d3e2f",
    url: `http://127.0.0.1:${server.address().port}/`,
    x: 0, y: 0, width: 800, height: 600, glass: false, adblock: false, proxy: false,
  });
  assert.deepEqual(created, { ok: true, value: null });
  // The engine paints a page whole, so once the tab shows outside the pop-up it has painted
  // under the pop-up too, and the same picture tells which one lies above.
  await waitFor(async () => (await pixel(await capture(kiv, shotFile), 50, 50)) === "srgb(20,40,220)", {
    what: "the tab on screen",
  });
  assert.equal(await at(200, 175), "srgb(200,30,40)", "the pop-up is above the tab");
  assert.equal(await at(350, 175), "srgb(20,40,220)", "the tab beside the pop-up");
});

const trArgs = (over = {}) => ({
  siteLabel: "site-7",
  current: "ru",
  accent: "#e0a050",
  title: "Перевести <b>страницу</b>?",
  to: "На & язык",
  doLabel: 'Перевести "сейчас"',
  noLabel: "Не надо",
  tint: 0.5,
  options: [["en", "English"], { code: "ru", label: "Русский", extra: 1 }, { code: 'z"h CN', label: 'a<b>&"c' }],
  x: 200,
  y: 100,
  width: 280,
  height: 230,
  ...over,
});

async function openTranslate(kiv, over) {
  const r = await kiv.invoke("translate_popup_open", trArgs(over));
  assert.deepEqual(r, { ok: true, value: null });
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && !!document.getElementById('s')", TR), {
    what: "the translation page",
  });
}

test("the translation pop-up shows its page at the rectangle and reports choices", async (t) => {
  const { kiv } = await startProgram(t);
  await kiv.record("kiv-translate-popup");

  // Argument errors, the accent and bad languages included, change nothing.
  for (const [over, pattern] of [
    [{ accent: "red" }, /accent/],
    [{ accent: "#e0a050;}body{display:none" }, /accent/],
    [{ options: [["en"]] }, /options.*struct LangOpt with 2 elements/],
    [{ options: [["en", "English", "x"]] }, /options.*fewer elements in array/],
    [{ options: ["en"] }, /options.*struct LangOpt/],
    [{ tint: "0.5" }, /tint/],
  ]) {
    const r = await kiv.invoke("translate_popup_open", trArgs(over));
    assert.equal(r.ok, false, JSON.stringify(over));
    assert.match(r.error, /translate_popup_open/);
    assert.match(r.error, pattern);
  }
  assert.equal(await exists(kiv, TR), false);

  await openTranslate(kiv);
  assert.equal(await exists(kiv, TR), true);
  const page = await kiv.eval(
    `const s = document.getElementById('s');
     return { value: s.value, options: [...s.options].map((o) => [o.value, o.textContent, o.hasAttribute('selected')]),
       title: document.querySelector('.t').textContent, to: document.querySelector('.lb').textContent,
       go: document.querySelector('.go').textContent, no: document.querySelector('.no').textContent,
       card: getComputedStyle(document.querySelector('.card')).backgroundColor,
       accent: getComputedStyle(document.querySelector('.go')).backgroundColor,
       size: [innerWidth, innerHeight], elements: document.querySelectorAll('b').length }`,
    TR,
  );
  assert.deepEqual(page, {
    value: "ru",
    options: [["en", "English", false], ["ru", "Русский", true], ['z"h CN', 'a<b>&"c', false]],
    title: "Перевести <b>страницу</b>?",
    to: "На & язык",
    go: 'Перевести "сейчас"',
    no: "Не надо",
    card: "rgba(24, 21, 18, 0.5)",
    accent: "rgb(224, 160, 80)",
    size: [280, 230],
    elements: 0,
  });

  // At the rectangle, relative to the window main's client area.
  const main = await mainXWindow(kiv.proc.pid);
  const popup = await waitFor(async () => (await xWindows(kiv.proc.pid)).find((w) => w.width === 280 && w.height === 230), {
    what: "the pop-up on the X server",
  });
  assert.deepEqual([popup.x - main.x, popup.y - main.y], [200, 100]);

  // Choices are reported with the site, and the pop-up stays.
  await kiv.eval("document.querySelector('.go').click(); return true", TR);
  await kiv.eval(`document.getElementById('s').value = 'z"h CN'; document.querySelector('.go').click(); return true`, TR);
  await kiv.eval("document.querySelector('.x').click(); return true", TR);
  await kiv.eval("document.querySelector('.no').click(); return true", TR);
  await waitFor(async () => (await kiv.events("kiv-translate-popup")).length >= 4, { what: "four events" });
  assert.deepEqual(await kiv.events("kiv-translate-popup"), [
    { action: "do", lang: "ru", site: "site-7" },
    { action: "do", lang: "z%22h%20CN", site: "site-7" },
    { action: "cancel", site: "site-7" },
    { action: "cancel", site: "site-7" },
  ]);
  assert.equal(await exists(kiv, TR), true);
  assert.ok((await kiv.eval("return location.href", TR)).startsWith("data:text/html;base64,"));

  // A bad call leaves the open pop-up alone; a good one replaces it.
  assert.equal((await kiv.invoke("translate_popup_open", trArgs({ accent: "blue" }))).ok, false);
  assert.equal(await exists(kiv, TR), true);
  await openTranslate(kiv, { siteLabel: "site-8", current: "none", options: [], title: "second", tint: 3 });
  assert.equal((await popups(kiv, TR)).length, 1);
  assert.deepEqual(
    await kiv.eval(
      `return [document.querySelector('.t').textContent, document.getElementById('s').options.length,
        getComputedStyle(document.querySelector('.card')).backgroundColor]`,
      TR,
    ),
    ["second", 0, "rgb(24, 21, 18)"],
  );
  await kiv.eval("document.querySelector('.go').click(); return true", TR);
  await waitFor(async () => (await kiv.events("kiv-translate-popup")).length >= 5, { what: "the fifth event" });
  assert.deepEqual((await kiv.events("kiv-translate-popup"))[4], { action: "do", lang: "", site: "site-8" });

  assert.deepEqual(await kiv.invoke("translate_popup_close"), { ok: true, value: null });
  assert.equal(await exists(kiv, TR), false);
  assert.deepEqual(await kiv.invoke("translate_popup_close"), { ok: true, value: null });
  await waitFor(async () => !(await xWindows(kiv.proc.pid)).some((w) => w.width === 280), {
    what: "the pop-up to leave the screen",
  });
});

test("the translation pop-up closes itself when it loses the focus", async (t) => {
  const { kiv } = await startProgram(t);
  await kiv.record("kiv-translate-popup");
  await openTranslate(kiv);
  await waitFor(async () => (await popups(kiv, TR))[0]?.focus, { what: "the pop-up to take the focus" });

  // A click on the window main, outside the pop-up.
  const main = await mainXWindow(kiv.proc.pid);
  await execFileAsync("xdotool", ["mousemove", String(main.x + 900), String(main.y + 600), "click", "1"]);
  await waitFor(async () => !(await exists(kiv, TR)), { what: "the pop-up to close" });
  await sleep(300);
  assert.deepEqual(await kiv.events("kiv-translate-popup"), [], "no event on focus loss");
  assert.deepEqual(await kiv.invoke("translate_popup_close"), { ok: true, value: null });

  // Escape, from the keyboard, does the same.
  await openTranslate(kiv);
  await waitFor(async () => (await popups(kiv, TR))[0]?.focus, { what: "the focus again" });
  await execFileAsync("xdotool", ["key", "Escape"]);
  await waitFor(async () => !(await exists(kiv, TR)), { what: "the pop-up to close on Escape" });

  // A new pop-up right after one closed by itself is a working one.
  await openTranslate(kiv, { siteLabel: "again" });
  await kiv.eval("document.querySelector('.no').click(); return true", TR);
  await waitFor(async () => (await kiv.events("kiv-translate-popup")).length === 1, { what: "the event" });
  assert.deepEqual(await kiv.events("kiv-translate-popup"), [{ action: "cancel", site: "again" }]);
  assert.equal(await exists(kiv, TR), true);
});

// The translation pop-up's rectangle on the screen and its select's centre there.
async function translateOnScreen(kiv) {
  const popup = await waitFor(async () => (await xWindows(kiv.proc.pid)).find((w) => w.width === 280 && w.height === 230), {
    what: "the pop-up on the X server",
    timeout: INPUT_WAIT,
  });
  const s = await kiv.eval(
    "const r = document.getElementById('s').getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }",
    TR,
  );
  return { popup, select: s, at: { x: popup.x + Math.round(s.left + s.width / 2), y: popup.y + Math.round(s.top + s.height / 2) } };
}

test("after its language list was used, the translation pop-up closes on a click outside, and the click counts", async (t) => {
  const { kiv } = await startProgram(t);
  await openTranslate(kiv);
  await waitFor(async () => (await popups(kiv, TR))[0]?.focus, { timeout: INPUT_WAIT, what: "the pop-up to take the focus" });
  const { popup, at } = await translateOnScreen(kiv);

  // The list opens under the pointer and a language is chosen from it with the keyboard.
  await execFileAsync("xdotool", ["mousemove", String(at.x), String(at.y), "click", "1"]);
  const list = await waitFor(
    async () => (await xWindows(kiv.proc.pid)).find((w) => w.width < 1280 && w.id !== popup.id),
    { what: "the select's list on screen", timeout: INPUT_WAIT },
  );
  await execFileAsync("xdotool", ["key", "Down", "Return"]);
  await waitFor(async () => (await kiv.eval("return document.getElementById('s').value", TR)) === 'z"h CN', {
    what: "the chosen language in the select",
    timeout: INPUT_WAIT,
  });
  await waitFor(async () => !(await xWindows(kiv.proc.pid)).some((w) => w.id === list.id), { timeout: INPUT_WAIT, what: "the list to close" });
  assert.equal(await exists(kiv, TR), true, "choosing from the list leaves the pop-up open");

  // A click on the sidebar's new-tab button: the pop-up goes and the button gets the click.
  const tabs = await kiv.eval("return document.querySelectorAll('[role=\"tab\"][data-tab-id]').length");
  const button = await kiv.eval(`const b = [...document.querySelectorAll('aside button')].find((e) => e.textContent === "New Tab");
    const r = b.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  const main = await mainXWindow(kiv.proc.pid);
  await execFileAsync("xdotool", ["mousemove", String(main.x + button.x), String(main.y + button.y), "click", "1"]);
  await waitFor(async () => !(await exists(kiv, TR)), { timeout: INPUT_WAIT, what: "the pop-up to close" });
  await waitFor(async () => (await kiv.eval("return document.querySelectorAll('[role=\"tab\"][data-tab-id]').length")) === tabs + 1, {
    what: "the click to open a new tab",
    timeout: INPUT_WAIT,
  });
});

test("the translation pop-up closes when another application takes the focus, and when the window is minimised", async (t) => {
  const { kiv } = await startProgram(t);
  const main = await mainXWindow(kiv.proc.pid);
  const other = spawn("xmessage", ["-geometry", "+1300+50", "another application"], { stdio: "ignore" });
  t.after(() => other.kill());
  const otherWindow = await waitFor(
    async () => (await windows(["--onlyvisible", "--class", "Xmessage"]))[0],
    { timeout: INPUT_WAIT, what: "the other application's window" },
  );

  await execFileAsync("xdotool", ["windowactivate", "--sync", main.id]);
  await openTranslate(kiv);
  await waitFor(async () => (await popups(kiv, TR))[0]?.focus, { timeout: INPUT_WAIT, what: "the pop-up to take the focus" });
  await execFileAsync("xdotool", ["windowactivate", "--sync", otherWindow]);
  await waitFor(async () => !(await exists(kiv, TR)), { timeout: INPUT_WAIT, what: "the pop-up to close when the focus leaves" });

  await execFileAsync("xdotool", ["windowactivate", "--sync", main.id]);
  await openTranslate(kiv);
  await waitFor(async () => (await popups(kiv, TR))[0]?.focus, { timeout: INPUT_WAIT, what: "the pop-up to take the focus again" });
  await execFileAsync("xdotool", ["windowminimize", "--sync", main.id]);
  await waitFor(async () => !(await exists(kiv, TR)), { timeout: INPUT_WAIT, what: "the pop-up to close on minimise" });
});

// WCAG contrast ratio of two colours given as [r, g, b].
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test("the translation pop-up's select is readable: its text stands out from its box", async (t) => {
  const { session, kiv } = await startProgram(t);
  await openTranslate(kiv);
  const { popup, select } = await translateOnScreen(kiv);
  // The left part of the select's box, where the chosen language's name stands.
  const crop = `${Math.round(select.width / 2)}x${Math.round(select.height - 12)}+${Math.round(select.left + 6)}+${Math.round(select.top + 6)}`;
  const file = path.join(session.root, "select.png");
  const colours = await waitFor(
    async () => {
      await execFileAsync("import", ["-window", popup.id, file]);
      const { stdout } = await execFileAsync("convert", [file, "-crop", crop, "+repage", "-format", "%c", "histogram:info:-"]);
      const list = stdout
        .trim()
        .split("\n")
        .map((l) => ({ n: Number(l.trim().split(":")[0]), c: l.match(/\(\s*(\d+),\s*(\d+),\s*(\d+)/)?.slice(1).map(Number) }));
      // Painted once the name's letters are there: more than a few colours.
      return list.length > 8 ? list.filter((e) => e.c).sort((a, b) => b.n - a.n) : null;
    },
    { timeout: INPUT_WAIT, what: "the select painted" },
  );
  const box = colours[0].c;
  const text = Math.max(...colours.map((e) => contrast(e.c, box)));
  assert.ok(text >= 4.5, `the text's contrast to its box (${box}) is ${text.toFixed(2)}:1`);
});
