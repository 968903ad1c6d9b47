// The six live pages in the real program: tabs switched by the user's clicks faster than their
// pages are created keep six page web views alive, those of the six tabs clicked last.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { makeSession, onboardingDoneScript, startKiv, waitFor } from "./lib/kiv.mjs";
import { centreOf, mainWindow, xdotool } from "./lib/input.mjs";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

test("twelve tabs clicked through in a burst leave the six clicked last alive", async (t) => {
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(`<!doctype html><title>page ${req.url}</title><body>page ${req.url}</body>`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const base = `http://127.0.0.1:${server.address().port}`;

  const pages = Array.from({ length: 12 }, (_, i) => ({
    id: uuid(i + 1),
    title: `page ${i + 1}`,
    url: `${base}/${i + 1}`,
    folderId: null,
    pinned: false,
  }));
  const start = { id: uuid(99), title: "New Tab", url: "kiv://newtab", folderId: null, pinned: false };
  const state = { tabs: [start, ...pages], folders: [], activeId: start.id, wallpaper: null, closed: [] };
  const prelude = `${onboardingDoneScript}
    if (localStorage.getItem("kiv-state") === null)
      localStorage.setItem("kiv-state", ${JSON.stringify(JSON.stringify({ state, version: 0 }))});`;

  const session = await makeSession();
  t.after(() => session.close());
  const kiv = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: prelude } });
  t.after(() => kiv.stop());
  const win = await mainWindow(kiv.proc.pid);

  const rows = [];
  for (const p of pages) rows.push(await centreOf(kiv, `document.querySelector('[data-tab-id="${p.id}"]')`, `the row of ${p.title}`));
  // One xdotool run: the clicks follow each other within milliseconds, and the interface takes
  // them one after another while the pages they ask for are still being built and shown.
  await xdotool("windowactivate", "--sync", win).catch(() => {});
  await xdotool(...rows.flatMap(({ x, y }) => ["mousemove", "--window", win, x, y, "click", 1]));

  const last = pages.slice(-6).map((p) => p.id).sort();
  const live = () => kiv.webviews().then((views) => views.filter((v) => UUID.test(v.label)));
  await waitFor(async () => (await kiv.eval(`return JSON.parse(localStorage.getItem("kiv-state")).state.activeId`)) === pages[11].id, {
    what: "the last click to make its tab active",
    // A loaded machine hands the interface its input slowly; every click arrives in the end.
    timeout: 90000,
  });
  const settled = await waitFor(
    async () => {
      const views = await live();
      const shown = views.find((v) => v.label === pages[11].id && v.rect && v.rect.x > 0);
      return views.length <= 6 && shown ? views : null;
    },
    { what: "six live pages at most, the last one shown", timeout: 60000 },
  );
  assert.deepEqual(settled.map((v) => v.label).sort(), last);
});
