// A page that changes its address to a 45 KB one as often as the engine lets it, a hundred times
// in ten seconds, for a minute: the interface's stored records keep their bounds, and a bookmark
// of that page made afterwards by the user's Ctrl+D survives the close button and the next start.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { activeMainWindow, click, INPUT_WAIT, press } from "./lib/input.mjs";
import { startPages } from "./lib/pages.mjs";

const FLOOD_MS = 60000;

// Pushes 45 KB addresses as fast as the engine takes them (it refuses the 101st of any ten
// seconds), then rests at the last one. It has no title, so its tab is titled with its address.
const PAGE = `<!doctype html><body>flood<script>
const pad = "x".repeat(45000);
const start = performance.now();
window.pushed = 0;
window.flooding = true;
const timer = setInterval(() => {
  if (performance.now() - start >= ${FLOOD_MS}) {
    clearInterval(timer);
    window.flooding = false;
    return;
  }
  try {
    history.pushState({}, "", "/flood/" + window.pushed + "?" + pad);
    window.pushed++;
  } catch {}
}, 10);
</script></body>`;

const record = (kiv, key) => kiv.eval(`return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) || "null")?.state ?? null;`);
const sizes = (kiv) =>
  kiv.eval(`const out = {};
    for (let i = 0; i < localStorage.length; i++) { const k = localStorage.key(i); out[k] = localStorage.getItem(k).length; }
    return out;`);

test("a page flooding its address for a minute leaves room for a bookmark made by Ctrl+D", async (t) => {
  const session = await makeSession();
  const site = await startPages(() => PAGE);
  t.after(async () => {
    await site.close();
    await session.close();
  });
  const kiv = await startKiv(session, { args: [site.url("/flood/start")] });
  t.after(() => kiv.stop());
  const tab = await waitFor(
    async () => (await record(kiv, "kiv-state"))?.tabs.find((x) => x.url.startsWith(site.url("/flood/"))),
    { what: "the flooding page's tab", timeout: INPUT_WAIT },
  );
  await waitFor(async () => (await kiv.eval("return window.flooding", tab.id)) === false, {
    what: "the flood to end",
    timeout: FLOOD_MS + 120000,
  });
  const last = await kiv.eval("return location.href", tab.id);
  assert.ok(last.length > 45000);
  await waitFor(async () => (await record(kiv, "kiv-state")).tabs.find((x) => x.id === tab.id).url === last, {
    what: "the tab at the page's last address",
    timeout: INPUT_WAIT,
  });
  const pushed = await kiv.eval("return window.pushed", tab.id);
  assert.ok(pushed >= 300, `the page pushed ${pushed} addresses`);

  // No address of the flood is in the history, and every record stays within its share.
  const history = (await record(kiv, "kiv-history")).entries;
  assert.ok(history.every((e) => e.url.length <= 4096), "a flooded address was recorded");
  const stored = await sizes(kiv);
  assert.ok(stored["kiv-history"] < 1024 * 1024 && stored["kiv-state"] < 3280 * 1024, JSON.stringify(stored));

  const win = await activeMainWindow(kiv.proc.pid);
  await press("ctrl+d");
  await waitFor(() => kiv.eval(`return !!document.querySelector('button[aria-label="Bookmarked"]')`), {
    what: "the star to fill",
    timeout: INPUT_WAIT,
  });
  assert.deepEqual((await record(kiv, "kiv-bookmarks")).bookmarks.map((b) => b.url), [last]);
  await click(kiv, win, 'button[aria-label="Close"]');
  await waitFor(() => kiv.proc.exitCode !== null || kiv.proc.signalCode !== null, { what: "the window to close", timeout: INPUT_WAIT });

  const again = await startKiv(session);
  t.after(() => again.stop());
  assert.deepEqual((await record(again, "kiv-bookmarks")).bookmarks.map((b) => b.url), [last]);
  assert.equal((await record(again, "kiv-state")).tabs.find((x) => x.id === tab.id).url, last);
  await waitFor(() => again.eval(`return !!document.querySelector('button[aria-label="Bookmarked"]')`), {
    what: "the restored page's star",
    timeout: INPUT_WAIT,
  });
});
