// A page that moves its own address (history.pushState, replaceState, a fragment link), driven by
// real clicks: the tab's address follows without a load, a bookmark takes the address the page
// shows, and the next start opens the tab where the page last was.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor, windowId } from "./lib/kiv.mjs";
import { activeTabAt, click, tabState } from "./lib/input.mjs";
import { startPages } from "./lib/pages.mjs";

const box = (top) => `position:absolute;left:20px;top:${top}px;width:240px;height:48px;display:block`;

const APP = `<!doctype html><title>app</title><body style="margin:0;font:16px sans-serif;height:3000px">
<button id="push" style="${box(20)}" onclick="history.pushState({}, '', '/app/pushed?x=1')">push</button>
<button id="replace" style="${box(90)}" onclick="history.replaceState({}, '', '/app/replaced')">replace</button>
<a id="fragment" href="#part" style="${box(160)}">fragment</a>
<div id="part" style="position:absolute;top:2000px">part</div></body>`;

const view = async (kiv, label) => (await kiv.webviews()).find((v) => v.label === label);
const record = (kiv, key) => kiv.eval(`return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) || "null");`);

test("pushState, replaceState and fragment links move the tab's address, and it survives a restart", async (t) => {
  const session = await makeSession();
  const site = await startPages(() => APP);
  t.after(async () => {
    await site.close();
    await session.close();
  });
  const kiv = await startKiv(session, { args: [site.url("/app/start")] });
  t.after(() => kiv.stop());
  const win = await windowId(kiv.proc.pid);
  const tab = await activeTabAt(kiv, site.url("/app/start"));
  await waitFor(
    async () =>
      (await view(kiv, tab.id))?.visible &&
      (await kiv.eval("return document.readyState === 'complete' && location.protocol === 'http:'", tab.id)),
    { what: "the page loaded", timeout: 60000 },
  );
  const tabUrl = async () => (await tabState(kiv)).tabs.find((x) => x.id === tab.id).url;

  for (const [selector, path] of [
    ["#push", "/app/pushed?x=1"],
    ["#replace", "/app/replaced"],
    ["#fragment", "/app/replaced#part"],
  ]) {
    await click(kiv, win, selector, tab.id);
    await waitFor(async () => (await tabUrl()) === site.url(path), { what: `the tab at ${path}`, timeout: 60000 });
    if (path === "/app/pushed?x=1") {
      await click(kiv, win, 'button[aria-label="Bookmark this page"]');
      await waitFor(async () => (await record(kiv, "kiv-bookmarks"))?.state.bookmarks.some((b) => b.url === site.url(path)), {
        what: "the bookmark at the address the page shows",
        timeout: 60000,
      });
    }
  }
  // None of it was a load: the server saw the first request only.
  assert.deepEqual(site.requests, ["/app/start"]);
  assert.equal(kiv.stderrLines().filter((l) => l.startsWith("[kiv] webview_create label=")).length, 1);
  await kiv.stop();

  const again = await startKiv(session);
  t.after(() => again.stop());
  await waitFor(
    async () =>
      (await view(again, tab.id))?.uri === site.url("/app/replaced#part") &&
      (await again.eval("return document.readyState === 'complete' && location.pathname", tab.id)) === "/app/replaced",
    { what: "the tab restored where its page last was", timeout: 60000 },
  );
  assert.deepEqual(site.requests, ["/app/start", "/app/replaced"]);
});

const LINKS = `<!doctype html><title>links</title><body style="margin:0;font:16px sans-serif">
<a id="nowhere" href="about:kiv-nowhere" style="${box(20)}">nowhere</a></body>`;

// The address field as the user sees it, not focused.
const fieldShows = (kiv) => kiv.eval(`const f = document.querySelector("#kiv-omnibox"); return document.activeElement === f ? null : f.value;`);

test("a page sent to an about: address: the field shows where the tab is, and Back returns it", async (t) => {
  const session = await makeSession();
  const site = await startPages(() => LINKS);
  t.after(async () => {
    await site.close();
    await session.close();
  });
  const kiv = await startKiv(session, { args: [site.url("/links")] });
  t.after(() => kiv.stop());
  const win = await windowId(kiv.proc.pid);
  const tab = await activeTabAt(kiv, site.url("/links"));
  const loaded = () =>
    waitFor(
      async () => (await view(kiv, tab.id))?.visible && (await kiv.eval("return document.readyState === 'complete' && location.protocol === 'http:'", tab.id)),
      { what: "the page loaded", timeout: 60000 },
    );
  await loaded();
  await waitFor(async () => (await fieldShows(kiv)) === "127.0.0.1", { what: "the page's host in the field", timeout: 60000 });

  await click(kiv, win, "#nowhere", tab.id);
  await waitFor(async () => (await fieldShows(kiv)) === "about:kiv-nowhere", { what: "the field to show about:kiv-nowhere", timeout: 60000 });
  assert.equal((await tabState(kiv)).tabs.find((x) => x.id === tab.id).url, "about:kiv-nowhere");
  assert.ok((await view(kiv, tab.id)).visible, "the page still stands in the page area");

  await click(kiv, win, 'button[aria-label="Back"]');
  await waitFor(async () => (await fieldShows(kiv)) === "127.0.0.1", { what: "the field back at the page's host", timeout: 60000 });
  await loaded();
  assert.equal((await tabState(kiv)).tabs.find((x) => x.id === tab.id).url, site.url("/links"));
  assert.equal(kiv.stderrLines().filter((l) => l.startsWith("[kiv] webview_create label=")).length, 1, "one web view throughout");
});
