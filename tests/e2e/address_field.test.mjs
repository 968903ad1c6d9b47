// The address field under the user's hands (xdotool): the right-click menu's edit commands act
// on what the user selected, and search suggestions are asked for only for typed text.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { buildDir, waitFor } from "./lib/kiv.mjs";
import { loopbackServer, testCertificate } from "./lib/loopback_https.mjs";
import { startWithTabs, storedTab } from "./lib/state.mjs";
import { INPUT_WAIT, rectNow, middle, clickAt, clickStill, pageShown, xdotool } from "./lib/input.mjs";

const FIELD = "#kiv-omnibox";
const CHROME_MENU = "[data-kiv-chrome-menu]";
const field = (kiv) =>
  kiv.eval(`const f = document.querySelector(${JSON.stringify(FIELD)});
    return { value: f.value, focused: document.activeElement === f, selection: [f.selectionStart, f.selectionEnd] };`);

async function start(t, page, { binary, env } = {}) {
  const A = storedTab(1, "");
  const { kiv, site, win } = await startWithTabs(t, { tabs: (s) => [{ ...A, url: s.url(page) }], activeId: A.id, binary, env });
  await waitFor(() => site.hits(page) === 1, { what: "the page", timeout: INPUT_WAIT });
  await waitFor(() => pageShown(kiv, A.id), { timeout: INPUT_WAIT, what: "the page in the page area" });
  return { kiv, site, win };
}

// Where the field draws the end of the given beginning of its text, in window coordinates.
async function textX(kiv, prefix) {
  return kiv.eval(`const f = document.querySelector(${JSON.stringify(FIELD)});
    const ctx = document.createElement("canvas").getContext("2d");
    ctx.font = getComputedStyle(f).font;
    return Math.round(f.getBoundingClientRect().left + ctx.measureText(${JSON.stringify(prefix)}).width);`);
}

async function chooseFromMenu(kiv, win, x, y, label) {
  await clickAt(win, { x, y }, 3);
  const item = await waitFor(
    () =>
      kiv.eval(`const b = [...document.querySelectorAll('${CHROME_MENU} [role="menuitem"]')]
        .find((e) => e.textContent.startsWith(${JSON.stringify(label)}));
      if (!b) return null;
      const r = b.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };`),
    { what: `the menu item ${label}`, timeout: INPUT_WAIT },
  );
  const at = middle(item);
  await clickAt(win, at);
  await waitFor(async () => (await rectNow(kiv, CHROME_MENU)) === null, { timeout: INPUT_WAIT, what: "the menu to close" });
}

test("the address field's Copy and Paste act on its selection and keep what was typed", async (t) => {
  const { kiv, site, win } = await start(t, "/copy");
  await clickStill(kiv, win, FIELD);
  await waitFor(async () => (await field(kiv)).value === site.url("/copy"), { timeout: INPUT_WAIT, what: "the page address in the field" });
  await xdotool("type", "--delay", 30, "hello world");
  await waitFor(async () => (await field(kiv)).value === "hello world", { timeout: INPUT_WAIT, what: "the typed text" });
  await xdotool("key", "ctrl+shift+Left");
  await waitFor(async () => (await field(kiv)).selection.join() === "6,11", { timeout: INPUT_WAIT, what: "the last word selected" });

  const y = middle(await rectNow(kiv, FIELD)).y;
  await chooseFromMenu(kiv, win, await textX(kiv, "hello wor"), y, "Copy");
  assert.deepEqual(await field(kiv), { value: "hello world", focused: true, selection: [6, 11] });

  await xdotool("key", "End");
  await waitFor(async () => (await field(kiv)).selection.join() === "11,11", { timeout: INPUT_WAIT, what: "the caret at the end" });
  await chooseFromMenu(kiv, win, (await textX(kiv, "hello world")) + 20, y, "Paste");
  await waitFor(async () => (await field(kiv)).value === "hello worldworld", { timeout: INPUT_WAIT, what: "the pasted word" });
  assert.deepEqual(await field(kiv), { value: "hello worldworld", focused: true, selection: [16, 16] });
});

test("suggestions are asked for the text the user types, never for the page's address on focus", async (t) => {
  const certificate = await testCertificate(t);
  const suggest = await loopbackServer(t, certificate, (req, res) => {
    const q = new URL(req.url, "https://x").searchParams.get("q");
    res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify([q, [`${q} one`]]));
  });
  const { kiv, site, win } = await start(t, "/private?token=secret", {
    binary: path.join(buildDir, "kiv-e2e-plugins"),
    env: { KIV_TEST_TLS_CA_FILE: certificate.cert, KIV_TEST_CONNECT_TO: `127.0.0.1:${suggest.port}` },
  });

  await clickStill(kiv, win, FIELD);
  await waitFor(async () => (await field(kiv)).value === site.url("/private?token=secret"), { timeout: INPUT_WAIT, what: "the address in the field" });
  // The interface's timers run in the order they fall due: one set now for longer than the
  // field's pause before a request has run out after any request the focus could have started.
  await kiv.eval("await new Promise((r) => setTimeout(r, 2 * 180)); return true");
  await xdotool("type", "--delay", 30, "kv");
  await waitFor(
    () => kiv.eval(`return [...document.querySelectorAll('[data-kind="suggest"]')].some((e) => e.textContent.startsWith("kv one"))`),
    { timeout: INPUT_WAIT, what: "the typed text's suggestion in the list" },
  );
  assert.deepEqual(suggest.seen, ["duckduckgo.com /ac/?q=kv&type=list"]);
});

// Keeps the interface's main thread busy for BUSY_MS of every 100 ms, as painting its pages on the
// CPU does, so keys queue for it; notes every key that reaches its document.
const BUSY_MS = 40;
const busyInterface = `(() => {
  window.__keysSeen = [];
  window.addEventListener("keydown", (e) => window.__keysSeen.push(e.key), true);
  setInterval(() => { const end = Date.now() + ${BUSY_MS}; while (Date.now() < end); }, 100);
})();`;

// One xdotool for a whole burst (its text last: type takes every word after it), so the keys
// follow one another as a fast typist's do; End, pressed after it, changes nothing in the field and
// says when the interface has taken in all of the burst.
async function burst(kiv, ...commands) {
  const before = await kiv.eval("return window.__keysSeen.length");
  await xdotool(...commands);
  await xdotool("key", "End");
  await waitFor(async () => (await kiv.eval("return window.__keysSeen.slice(" + before + ")")).includes("End"), {
    timeout: INPUT_WAIT,
    what: "the interface to take in the typed keys",
  });
}

test("keys typed fast right after Ctrl+T or a click on the address field reach it all, in order, while the interface is busy", async (t) => {
  const { kiv, site, win } = await start(t, "/first", { env: { KIV_TEST_UI_PRELUDE: busyInterface } });
  const fieldValue = async () => (await field(kiv)).value;
  // From the first page, then from each new tab's page as it comes.
  for (const n of [1, 2, 3]) {
    const address = site.url(`/typed-${n}`).replace("http://", "");
    await burst(kiv, "key", "ctrl+t", "type", "--delay", 30, address);
    assert.equal(await fieldValue(), address, `round ${n}: the field holds what was typed`);
    await xdotool("key", "Return");
    await waitFor(() => site.hits(`/typed-${n}`) === 1, { timeout: INPUT_WAIT, what: `the page of round ${n}` });
  }
  // A click on the field, and the keys straight after it.
  const at = middle(await rectNow(kiv, FIELD));
  const typed = "first key kept";
  await burst(kiv, "mousemove", "--window", win, at.x, at.y, "click", 1, "type", "--delay", 30, typed);
  assert.equal(await fieldValue(), typed);
});
