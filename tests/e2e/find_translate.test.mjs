// Find in page and page translation in the real program, driven through the interface's own
// document, with pages from a loopback server.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { makeSession, startKiv, waitFor, sleep, NotYet } from "./lib/kiv.mjs";
import { activeMainWindow, click as pointerClickAt, INPUT_WAIT } from "./lib/input.mjs";

const pointerClick = (kiv, win, selector) => pointerClickAt(kiv, win, selector);

const FIND_PAGE = `<!doctype html><title>Find</title><body style="font:20px sans-serif">
  <p id="one">alpha kivword beta</p><div style="height:3000px"></div><p id="two">gamma KIVWORD delta</p></body>`;

// Stands in for the translator's web element in pages that are to be translated (the file's network
// has no route to it): the page keeps the loader's script element from fetching, reports it loaded
// and gives the element a language select, as the real one does.
const TRANSLATOR_STAND_IN = `<script>
const append = Node.prototype.appendChild;
Node.prototype.appendChild = function (child) {
  if (!(child instanceof HTMLScriptElement && child.src.includes("/translate_a/element.js"))) return append.call(this, child);
  child.type = "text/x-stand-in";
  append.call(this, child);
  window.google = { translate: { TranslateElement: function (_options, id) {
    const select = document.createElement("select");
    select.className = "goog-te-combo";
    for (const code of ["", "de", "fr", "es"]) select.append(new Option(code, code));
    document.getElementById(id).append(select);
  } } };
  setTimeout(() => { child.dispatchEvent(new Event("load")); window.googleTranslateElementInit(); }, 0);
  return child;
};
</script>`;

async function startSite() {
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(req.url === "/translate" || req.url === "/auto" ? FIND_PAGE + TRANSLATOR_STAND_IN : FIND_PAGE);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: (p) => `http://127.0.0.1:${server.address().port}${p}`,
    close: () => new Promise((r) => server.close(r)),
  };
}

async function session(t) {
  const session = await makeSession();
  const site = await startSite();
  const programs = [];
  t.after(async () => {
    for (const kiv of programs) await kiv.stop();
    await site.close();
    await session.close();
  });
  const start = async (...args) => {
    const kiv = await startKiv(session, { args });
    programs.push(kiv);
    return kiv;
  };
  return { site, start };
}

// The program, started on a page of the site; resolves with the page's tab label once it has loaded.
async function opened(kiv, url) {
  const label = await waitFor(
    () =>
      kiv.eval(`const r = JSON.parse(localStorage.getItem("kiv-state") || "null");
        const a = r && r.state.tabs.find((t) => t.id === r.state.activeId);
        return a && a.url === ${JSON.stringify(url)} ? a.id : null;`),
    { what: "the start-up tab", timeout: 30000 },
  );
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && !!document.getElementById('two')", label).catch(() => false), {
    what: "the page in the tab",
    timeout: 30000,
  });
  return label;
}

async function started(t, path) {
  const { site, start } = await session(t);
  const kiv = await start(site.url(path));
  return { kiv, label: await opened(kiv, site.url(path)) };
}

// Keys and clicks go to the interface's document as the browser would deliver them.
const key = (kiv, target, init) =>
  kiv.eval(`const t = ${target};
    t.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...${JSON.stringify(init)} }));
    return true;`);
const click = (kiv, selector) =>
  kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
    if (!e) return false;
    const init = { bubbles: true, cancelable: true, button: 0 };
    e.dispatchEvent(new MouseEvent("mousedown", init));
    e.dispatchEvent(new MouseEvent("mouseup", init));
    e.dispatchEvent(new MouseEvent("click", init));
    return true;`);
const FIND_INPUT = `[...document.querySelectorAll("[data-kiv-find-bar] input")].at(-1)`;

// Which paragraph holds the page's selection, and what is selected.
const selection = (kiv, label) =>
  kiv.eval(`const s = window.getSelection();
    if (!s || s.rangeCount === 0 || s.isCollapsed) return "";
    return s.anchorNode.parentElement.id + ":" + String(s);`, label);

async function selected(kiv, label, want) {
  await waitFor(
    async () => {
      const now = await selection(kiv, label);
      if (now === want) return true;
      throw new NotYet(`the page's selection is ${JSON.stringify(now)}`);
    },
    { what: `the selection ${JSON.stringify(want)}` },
  );
}

test("find moves through the matches, wraps, and leaves no selection when it closes", async (t) => {
  const { kiv, label } = await started(t, "/find");

  await key(kiv, "document.body", { code: "KeyF", key: "f", ctrlKey: true });
  await waitFor(() => kiv.eval(`return !!${FIND_INPUT} && document.activeElement === ${FIND_INPUT}`), {
    what: "the find bar with the focus",
  });
  await kiv.eval(`const i = ${FIND_INPUT};
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(i, "kivword");
    i.dispatchEvent(new Event("input", { bubbles: true }));
    return true;`);
  await selected(kiv, label, "one:kivword");

  await key(kiv, FIND_INPUT, { key: "Enter" });
  await selected(kiv, label, "two:KIVWORD");
  await key(kiv, FIND_INPUT, { key: "Enter" });
  await selected(kiv, label, "one:kivword");
  await key(kiv, FIND_INPUT, { key: "Enter", shiftKey: true });
  await selected(kiv, label, "two:KIVWORD");
  await click(kiv, 'button[aria-label="Previous match"]');
  await selected(kiv, label, "one:kivword");

  await key(kiv, FIND_INPUT, { key: "Escape" });
  await selected(kiv, label, "");
  await waitFor(() => kiv.eval(`return !document.querySelector("[data-kiv-find-bar]")`), { what: "the bar to go" });
});

test("a language from the list translates the page; a second one only switches it", async (t) => {
  const { kiv, label } = await started(t, "/translate");
  const page = (js) => kiv.eval(js, label);
  const parked = async () => (await kiv.webviews()).find((v) => v.label === label)?.rect?.x === -100000;

  async function choose(code) {
    assert.ok(await click(kiv, 'button[aria-label="Translate page"]'));
    await waitFor(() => kiv.eval(`return !!document.querySelector('[data-kiv-translate-popover] [data-lang="${code}"]')`), {
      what: "the language list",
    });
    await waitFor(parked, { what: "the page to make way for the list" });
    assert.ok(await click(kiv, `[data-kiv-translate-popover] [data-lang="${code}"]`));
    await waitFor(async () => !(await parked()), { what: "the page back in its place" });
  }

  await choose("de");
  await waitFor(() => page(`return document.cookie.includes("googtrans=/auto/de")`), { what: "the cookie for de" });
  const box = await page(`const b = document.getElementById("kiv_gt");
    return b && { flag: window.__kivTr, left: b.getBoundingClientRect().left, position: getComputedStyle(b).position };`);
  assert.deepEqual(box, { flag: 1, left: -9999, position: "fixed" });

  await choose("fr");
  await waitFor(() => page(`return document.cookie.includes("googtrans=/auto/fr")`), { what: "the cookie for fr" });
  await waitFor(() => page(`return document.querySelector(".goog-te-combo")?.value === "fr"`), { what: "the element switched to fr" });
  assert.equal(await kiv.eval(`return document.querySelectorAll("[data-kiv-translate-failure]").length`), 0, "a translator that came says nothing");
  assert.deepEqual(
    await page(`return [document.querySelectorAll("#kiv_gt").length,
      document.querySelectorAll('script[src*="/translate_a/element.js"]').length]`),
    [1, 1],
  );
  const stored = await kiv.eval(`return JSON.parse(localStorage.getItem("kiv-locale")).state.translateTo`);
  assert.equal(stored, "fr");
});

test("with automatic translation on, a finished page is translated without being asked", async (t) => {
  const { site, start } = await session(t);
  let kiv = await start();
  await kiv.eval(`localStorage.setItem("kiv-locale", JSON.stringify({
    state: { locale: "en", autoTranslate: true, translateTo: "es" }, version: 0 })); return true;`);
  // A normal close, as the user's close button does, so the engine writes its storage out. The
  // call is left unanswered: the window goes before it could reply.
  await kiv.eval(`setTimeout(() => window.__kivIpc.invoke("win_close"), 0); return true;`);
  assert.deepEqual(await Promise.race([kiv.exited, sleep(15000).then(() => "still running")]), { code: 0, signal: null });
  await kiv.stop();

  kiv = await start(site.url("/auto"));
  const label = await opened(kiv, site.url("/auto"));
  await waitFor(
    () => kiv.eval(`return document.cookie.includes("googtrans=/auto/es") && !!document.getElementById("kiv_gt")`, label),
    { what: "the page to be translated into es" },
  );
});

// The file's network namespace has nothing but loopback: the translator's host can't be reached,
// as on a machine without a connection.
test("with no route to the translator the toolbar says it can't be reached, in English and Russian, and the page stays as it was", async (t) => {
  const { kiv, label } = await started(t, "/offline");
  const win = await activeMainWindow(kiv.proc.pid);
  const page = () =>
    kiv.eval(
      `return { text: document.body.innerText.trim(), box: !!document.getElementById("kiv_gt"), flag: window.__kivTr ?? null,
        loaders: document.querySelectorAll('script[src*="/translate_a/element.js"]').length };`,
      label,
    );
  const before = await page();
  const told = (text) =>
    waitFor(
      () => kiv.eval(`return [...document.querySelectorAll("[data-kiv-translate-failure]")].map((e) => e.textContent).join("|")`).then((t) => t === text),
      { what: `the toolbar to say ${text}`, timeout: INPUT_WAIT },
    );
  async function translateWithPointer(buttonName, code) {
    await pointerClick(kiv, win, `button[aria-label="${buttonName}"]`);
    await pointerClick(kiv, win, `[data-kiv-translate-popover] [data-lang="${code}"]`);
  }

  const start = Date.now();
  await translateWithPointer("Translate page", "de");
  await told("Can't reach the translator");
  assert.ok(Date.now() - start < 20000, `told within the script's own wait, not the network's (${Date.now() - start} ms)`);
  assert.deepEqual(await page(), { ...before, flag: null }, "the page holds nothing of the translator");

  // The message opens the list, which tells it in full and still offers the languages.
  await pointerClick(kiv, win, "button[data-kiv-translate-failure]");
  await told("Can't reach the translator|The translation service can't be reached. The page stays as it was.");

  await kiv.eval(`localStorage.setItem("kiv-locale", JSON.stringify({ state: { locale: "ru", autoTranslate: false, translateTo: "de" }, version: 0 }));
    setTimeout(() => location.reload(), 0); return true;`);
  await waitFor(() => kiv.eval(`return document.readyState === "complete" && !!document.querySelector('button[aria-label="Перевести страницу"]')`), {
    what: "the interface again, in Russian",
    timeout: INPUT_WAIT,
  });
  await translateWithPointer("Перевести страницу", "fr");
  await told("Переводчик недоступен");
  assert.deepEqual(await page(), { ...before, flag: null });
});
