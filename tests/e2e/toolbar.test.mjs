// The address bar and the toolbar in the real program, driven by the real pointer and keyboard
// (xdotool), with pages from a loopback server.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { makeSession, startKiv, waitFor, sleep, buildDir, execFileAsync, NotYet } from "./lib/kiv.mjs";
import { bySelector, clickOn, mainWindow, xdotool } from "./lib/input.mjs";
import { startPages } from "./lib/pages.mjs";

// Each page shows its name, and keeps the keys it is sent.
const startSite = () =>
  startPages((url) => {
    const name = new URL(url, "http://x").pathname.slice(1);
    return `<!doctype html><title>Page ${name}</title><body style="background:#2a6;font:40px sans-serif">page ${name}<script>window.keys = []; addEventListener("keydown", (e) => keys.push(e.key));</script></body>`;
  });

const click = (kiv, win, selector) => clickOn(kiv, win, bySelector(selector), `the element ${selector}`);

const record = (kiv, key) => kiv.eval(`return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) || "null");`);

async function activeTab(kiv) {
  const r = await record(kiv, "kiv-state");
  return r && r.state.tabs.find((t) => t.id === r.state.activeId);
}

// Types an address into the field as a user does: click, type over the selection, Enter.
async function go(kiv, win, address) {
  await click(kiv, win, "#kiv-omnibox");
  await waitFor(() => kiv.eval("return document.activeElement?.id === 'kiv-omnibox'"), { what: "the field to take the focus" });
  await xdotool("type", "--delay", 20, address);
  await waitFor(
    async () => {
      const value = await kiv.eval("return document.getElementById('kiv-omnibox').value");
      if (value !== address) throw new NotYet(`the field holds ${JSON.stringify(value)}`);
      return true;
    },
    { what: "the typed address" },
  );
  await xdotool("key", "Return");
}

async function tabPath(kiv, label) {
  return kiv.eval("return document.readyState === 'complete' ? location.pathname : null", label).catch(() => null);
}

async function start(t, session) {
  const kiv = await startKiv(session);
  t.after(() => kiv.stop());
  await waitFor(() => kiv.eval("return !!document.getElementById('kiv-omnibox')"), { what: "the address field" });
  return { kiv, win: await mainWindow(kiv.proc.pid) };
}

test("an address typed into the field loads in the active tab; back and forward", async (t) => {
  const session = await makeSession();
  const site = await startSite();
  t.after(async () => {
    await site.close();
    await session.close();
  });
  const { kiv, win } = await start(t, session);
  const tabId = (await record(kiv, "kiv-state"))?.state.activeId ?? null;

  await go(kiv, win, site.url("/one"));
  await waitFor(() => site.hits("/one") === 1, { what: "the loopback server to see /one", timeout: 30000 });
  const tab = await waitFor(async () => {
    const a = await activeTab(kiv);
    return a && a.url === site.url("/one") ? a : null;
  }, { what: "the active tab to hold the address" });
  if (tabId) assert.equal(tab.id, tabId, "the page opened in the tab that was active, not a new one");
  assert.equal((await record(kiv, "kiv-state")).state.tabs.length, 1);
  await waitFor(async () => (await tabPath(kiv, tab.id)) === "/one", { what: "the tab's page to be /one" });

  // The page shows in the page area, and the field shows its host once it has lost the focus.
  await waitFor(async () => {
    const v = (await kiv.webviews()).find((w) => w.label === tab.id);
    if (v && v.visible && v.rect && v.rect.x > 0 && v.rect.y > 0) return true;
    throw new NotYet(`the page web view is ${JSON.stringify(v)}`);
  }, { what: "the page web view to stand in the page area" });
  assert.equal(await kiv.eval("return document.getElementById('kiv-omnibox').value"), "127.0.0.1");
  // The page's text in the top left corner of the page area, once the engine has painted it (the
  // glass look may have made the page's background transparent, never its text).
  const shot = path.join(buildDir, "toolbar-page.png");
  const area = await kiv.eval(`const r = document.getElementById('kiv-content-area').getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top) };`);
  await waitFor(
    async () => {
      await xdotool("windowraise", win);
      await execFileAsync("import", ["-window", win, shot]);
      const { stdout } = await execFileAsync("convert", [
        shot, "-crop", `300x60+${area.x + 4}+${area.y + 4}`, "-colorspace", "gray", "-threshold", "4%", "-format", "%[fx:mean]", "info:",
      ]);
      if (Number(stdout) < 0.97) return true;
      throw new NotYet(`no page text in the page area (${stdout}, ${shot})`);
    },
    { what: "the page on screen", timeout: 30000, interval: 500 },
  );

  await go(kiv, win, site.url("/two"));
  await waitFor(() => site.hits("/two") === 1, { what: "the loopback server to see /two", timeout: 30000 });
  await waitFor(async () => (await tabPath(kiv, tab.id)) === "/two", { what: "the tab's page to be /two" });
  // The address went, and the keyboard with it: what the user types next reaches the page.
  await waitFor(async () => (await kiv.webviews()).find((w) => w.label === tab.id)?.focus, { what: "the page to hold the keyboard" });
  await xdotool("key", "k");
  await waitFor(async () => (await kiv.eval("return window.keys.join(',')", tab.id)) === "k", { what: "the typed key in the page" });

  await click(kiv, win, 'button[aria-label="Back"]');
  await waitFor(async () => (await tabPath(kiv, tab.id)) === "/one", { what: "back to /one" });
  await waitFor(async () => (await activeTab(kiv)).url === site.url("/one"), { what: "the tab's address to follow back" });
  await click(kiv, win, 'button[aria-label="Forward"]');
  await waitFor(async () => (await tabPath(kiv, tab.id)) === "/two", { what: "forward to /two" });
  await waitFor(async () => (await activeTab(kiv)).url === site.url("/two"), { what: "the tab's address to follow forward" });

  const history = (await record(kiv, "kiv-history")).state.entries.map((e) => e.url);
  assert.deepEqual(history, [site.url("/two"), site.url("/one")]);

  // A search is never taken for an address: it goes to the engine's page (which the loopback-only
  // test machine can't reach), and the loopback server sees nothing new.
  const before = site.requests.length;
  await go(kiv, win, "127.0.0.1:1 a b%");
  await waitFor(async () => (await activeTab(kiv)).url === "https://duckduckgo.com/?q=127.0.0.1%3A1%20a%20b%25", {
    what: "the search's results address",
  });
  assert.equal(site.requests.length, before);
});

test("a bookmark survives a restart", async (t) => {
  const session = await makeSession();
  const site = await startSite();
  t.after(async () => {
    await site.close();
    await session.close();
  });
  let { kiv, win } = await start(t, session);
  await go(kiv, win, site.url("/kept"));
  await waitFor(() => site.hits("/kept") === 1, { what: "the page", timeout: 30000 });
  await click(kiv, win, 'button[aria-label="Bookmark this page"]');
  await waitFor(() => kiv.eval(`return !!document.querySelector('button[aria-label="Bookmarked"]')`), { what: "the star to fill" });
  const saved = (await record(kiv, "kiv-bookmarks")).state.bookmarks;
  assert.equal(saved.length, 1);
  assert.equal(saved[0].url, site.url("/kept"));

  // A normal close, as the user's close button does, so the engine writes its storage out.
  await kiv.invoke("win_close").catch(() => {});
  await Promise.race([kiv.exited, sleep(10000)]);
  await kiv.stop();

  ({ kiv, win } = await start(t, session));
  assert.deepEqual((await record(kiv, "kiv-bookmarks")).state.bookmarks, saved);
  await waitFor(() => kiv.eval(`return !!document.querySelector('button[aria-label="Bookmarked"]')`), {
    what: "the restored page to show as bookmarked",
  });
  // Toggling again removes it, and that too is what the record holds.
  await click(kiv, win, 'button[aria-label="Bookmarked"]');
  await waitFor(async () => (await record(kiv, "kiv-bookmarks")).state.bookmarks.length === 0, { what: "the bookmark to go" });
});
