// The interface's page web-view host in the real program: tabs' pages from a loopback server,
// each a solid colour, so a screenshot tells which page stands in the page area.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import path from "node:path";
import { makeSession, startKiv, screenshot, waitFor, execFileAsync } from "./lib/kiv.mjs";

const COLOURS = ["#c83232", "#32c832", "#3232c8", "#c8c832", "#c832c8", "#32c8c8", "#e08020"];

async function startSite() {
  const server = http.createServer((req, res) => {
    const n = Number(new URL(req.url, "http://x").pathname.slice(1));
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(`<!doctype html><html><body style="margin:0;background:${COLOURS[n - 1] ?? "#fff"}">page ${n}</body></html>`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: (n) => `http://127.0.0.1:${server.address().port}/${n}`,
    close: () => new Promise((r) => server.close(r)),
  };
}

// The interface keeps its stores to itself; the test reaches them the way React does, through the
// host element's component fibers, whose store hooks hold the store among their dependencies.
const FIND_STORES = `
  const host = document.querySelector("[data-kiv-webview-host]");
  if (!host) return false;
  const key = Object.keys(host).find((k) => k.startsWith("__reactFiber$"));
  const stores = new Set();
  for (let f = host[key]; f; f = f.return) {
    for (let h = f.memoizedState; h && typeof h === "object" && "next" in h; h = h.next) {
      const m = h.memoizedState;
      const deps = Array.isArray(m) && Array.isArray(m[1]) ? m[1] : [];
      for (const d of deps) if (d && typeof d.getState === "function" && typeof d.subscribe === "function") stores.add(d);
    }
  }
  const find = (action) => [...stores].find((s) => typeof s.getState()[action] === "function");
  window.__e2e = { tabs: find("setActive"), theme: find("setGlassSites"), customize: find("setSection") };
  return !!(window.__e2e.tabs && window.__e2e.theme && window.__e2e.customize);
`;

const GLASS_OFF = `localStorage.setItem("kiv-theme", JSON.stringify({ state: { glassSites: false }, version: 0 }));`;

const pageArea = (kiv) =>
  kiv.eval(`const r = document.querySelector("[data-kiv-webview-host]").getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);

const tabViews = async (kiv, labels) => (await kiv.webviews()).filter((v) => labels.includes(v.label));

async function pixel(file, x, y) {
  const { stdout } = await execFileAsync("convert", [file, "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"]);
  const m = stdout.match(/#([0-9A-F]{6})/i);
  return m ? `#${m[1].toLowerCase()}` : null;
}

const near = (a, b) =>
  a !== null && [1, 3, 5].every((i) => Math.abs(parseInt(a.slice(i, i + 2), 16) - parseInt(b.slice(i, i + 2), 16)) <= 6);

const same_rect = (a, b) => !!a && ["x", "y", "width", "height"].every((k) => a[k] === b[k]);

// Waits until exactly the live labels exist, the shown one in the page area and every other parked.
async function placed(kiv, ids, live, shown, area) {
  const parked = { x: -100000, y: -100000, width: area.width, height: area.height };
  let views = [];
  try {
    await waitFor(
      async () => {
        views = await tabViews(kiv, ids);
        if (JSON.stringify(views.map((v) => v.label).sort()) !== JSON.stringify([...live].sort())) return false;
        return views.every((v) => same_rect(v.rect, v.label === shown ? area : parked));
      },
      { what: `${live.length} live pages, one shown`, timeout: 30000 },
    );
  } catch (e) {
    throw new Error(`${e.message}: ${JSON.stringify(views)}`);
  }
  return views;
}

const count = (kiv, line) => kiv.stderrLines().filter((l) => l === line).length;

// The colour at the centre of the page area, once it is the one expected.
async function shows(kiv, session, area, colour) {
  const file = path.join(session.root, "area.png");
  let last = null;
  await waitFor(
    async () => {
      await screenshot(kiv.proc.pid, file);
      last = await pixel(file, area.x + Math.round(area.width / 2), area.y + Math.round(area.height / 2));
      return near(last, colour);
    },
    { what: `the page area to show ${colour} (last ${last})`, timeout: 30000, interval: 300 },
  );
}

test("six pages stay alive, the seventh evicts the least recently activated, switching back re-creates it", async (t) => {
  const session = await makeSession();
  const site = await startSite();
  // Opaque pages, so the screenshot shows each page's own colour: the switch is off from the start,
  // so the first page is made opaque rather than made again once the switch settles.
  const kiv = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: GLASS_OFF } });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });

  await waitFor(() => kiv.eval(FIND_STORES), { what: "the interface's stores" });
  assert.equal(await kiv.eval("return window.__e2e.theme.getState().glassSites"), false);
  // A page area that starts less than 60 pixels down can't hold a page; with nothing above it but
  // the title bar, a taller title bar brings it down.
  if ((await pageArea(kiv)).y < 60) {
    await kiv.eval("window.__e2e.customize.getState().set({ titlebarHeight: 64 }); return true;");
    await waitFor(async () => (await pageArea(kiv)).y >= 60, { what: "the page area to move down" });
  }
  const area = await pageArea(kiv);
  assert.ok(area.width >= 100 && area.height >= 100 && area.y >= 60, JSON.stringify(area));

  const ids = [];
  for (let n = 1; n <= 7; n++) {
    const id = await kiv.eval(`const s = window.__e2e.tabs.getState(); s.addTab(${JSON.stringify(site.url(n))});
      return window.__e2e.tabs.getState().activeId;`);
    ids.push(id);
    await kiv.waitForStderr(`[kiv] webview_create OK label=${id}`, { timeout: 30000 });
    // Each page stands in the page area, the earlier ones parked, before the next tab opens.
    await placed(kiv, ids, ids.slice(Math.max(0, n - 6)), id, area);
  }
  await kiv.waitForStderr(`[kiv] webview_destroy label=${ids[0]}`);
  const creates = kiv.stderrLines().filter((l) => l.startsWith("[kiv] webview_create label="));
  assert.equal(creates.length, 7);
  assert.ok(creates.every((l) => l.includes(" glass=false ")), creates.join("\n"));
  assert.equal(kiv.stderrLines().filter((l) => l.startsWith("[kiv] webview_destroy")).length, 1);

  await shows(kiv, session, area, COLOURS[6]);

  await kiv.eval(`window.__e2e.tabs.getState().setActive(${JSON.stringify(ids[0])}); return true;`);
  await waitFor(() => count(kiv, `[kiv] webview_create OK label=${ids[0]}`) === 2, { what: "the first page again" });
  await kiv.waitForStderr(`[kiv] webview_destroy label=${ids[1]}`);
  await placed(kiv, ids, [ids[0], ...ids.slice(2)], ids[0], area);
  await waitFor(async () => (await tabViews(kiv, [ids[0]]))[0]?.uri === site.url(1), { what: "the first address" });
  await shows(kiv, session, area, COLOURS[0]);
});
