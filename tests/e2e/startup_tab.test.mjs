// The start-up URL's page: the program starts loading it as the window opens, before the
// interface asks for it, and the interface's tab for that address takes that very page over.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { makeSession, startKiv, onboardingDoneScript, waitFor } from "./lib/kiv.mjs";
import { startSite, inTab } from "./lib/tabs.mjs";
import { processTree } from "./lib/procs.mjs";

// An interface that never mounts: its page finds no root to render into.
const noRoot = `(() => { const get = Document.prototype.getElementById;
  Document.prototype.getElementById = function (id) { return id === "root" ? null : get.call(this, id); }; })();`;
const glassOff = `localStorage.setItem("kiv-theme", JSON.stringify({ state: { glassSites: false }, version: 0 }));`;

async function start(t, prelude = "") {
  const session = await makeSession();
  const site = await startSite();
  const url = site.url("/start");
  const kiv = await startKiv(session, { args: [url], env: { KIV_TEST_UI_PRELUDE: onboardingDoneScript + prelude } });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  return { kiv, site, url };
}

// The interface's tab for the address, once it is the active one.
async function startupTab(kiv, url) {
  return waitFor(
    () =>
      kiv.eval(`const s = JSON.parse(localStorage.getItem("kiv-state") || "null")?.state;
        const tab = s && s.tabs.find((t) => t.url === ${JSON.stringify(url)} && t.id === s.activeId);
        return tab ? tab.id : null;`),
    { what: "the start-up URL as the active tab", timeout: 30000 },
  );
}

// Glass tabs carry their own thin scrollbars (10 px); a plain page's are the engine's own.
const glassScrollbar = `document.body.style.height = "5000px";
  return innerWidth - document.documentElement.clientWidth === 10;`;

// The program's web processes (the interface's, and one per live page; the engine may keep a
// closed page's process a while for reuse).
function webProcesses(root) {
  let count = 0;
  for (const pid of processTree(root)) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "WebKitWebProces") count++;
    } catch {}
  }
  return count;
}

test("the start-up page loads while the interface has not asked for it", async (t) => {
  const { kiv, site } = await start(t, noRoot);
  await waitFor(() => site.hits("/start") === 1, { what: "the start-up page requested", timeout: 30000 });
  // Nothing is placed or named until the interface asks: the only web view known is its own.
  assert.deepEqual((await kiv.webviews()).map((v) => v.label), ["main"]);
  assert.equal(kiv.stderrLines().filter((l) => l.startsWith("[kiv] webview_create")).length, 0);
});

test("the interface's tab takes over the start-up page: one load, placed, shown, its state reported", async (t) => {
  const { kiv, site, url } = await start(t);
  const label = await startupTab(kiv, url);
  await kiv.waitForStderr(`[kiv] webview_create OK label=${label}`, { timeout: 30000 });
  assert.equal(await inTab(kiv, label, "return document.body.textContent"), "page /start");
  assert.equal(site.hits("/start"), 1, "the page is not loaded a second time");
  assert.equal(await kiv.eval(glassScrollbar, label), true, "a glass tab");

  // At the page area, visible, as any tab the interface creates.
  const area = await kiv.eval(`const r = document.querySelector("[data-kiv-webview-host]").getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);
  await waitFor(
    async () => {
      const v = (await kiv.webviews()).find((w) => w.label === label);
      return v && v.visible && v.rect.x === area.x && v.rect.y === area.y && v.rect.width === area.width ? v : null;
    },
    { what: "the tab at the page area" },
  );
  // The interface heard where the page stands: the loading strip is gone and the address shown.
  await waitFor(() => kiv.eval(`return !document.querySelector("[data-kiv-loading-strip]")`), { what: "no loading strip" });
  assert.equal(await kiv.eval("return document.querySelectorAll('[data-kiv-webview-host]').length"), 1);
  assert.equal(webProcesses(kiv.proc.pid), 2, "the interface's web process and the tab's, no other");
});

test("a create of the start-up address with other switches gets a tab of its own", async (t) => {
  const { kiv, site, url } = await start(t, glassOff);
  const label = await startupTab(kiv, url);
  await kiv.waitForStderr(`[kiv] webview_create OK label=${label}`, { timeout: 30000 });
  assert.equal(await inTab(kiv, label, "return document.body.textContent"), "page /start");
  assert.equal(site.hits("/start"), 2, "loaded again, as the interface asked for it");
  // Made as asked: without the glass style sheet that the early tab carries.
  assert.equal(await kiv.eval(glassScrollbar, label), false);
  assert.deepEqual((await kiv.webviews()).map((v) => v.label).sort(), [label, "main"].sort());
});
