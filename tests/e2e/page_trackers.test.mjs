// Ad blocking stops a page's own requests to listed hosts, not only its navigations. The tabs
// are tunnelled through a guarding SOCKS5 server on the tunnel's fixed port (run.sh gives every
// file a network namespace of its own): it is asked for every host a request goes to, carries
// only those of the loopback site and refuses the rest, so nothing leaves the machine and the
// list of hosts it was asked for is the list of hosts the tab requested.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { startPages } from "./lib/pages.mjs";
import { startGuardSocks } from "./lib/tunnel.mjs";

// One request of each kind, each to a host of the list or a subdomain of one.
const TRACKERS = [
  ["picture", "ads.doubleclick.net", (u) => `<img src="${u}/pixel.gif">`],
  ["script", "pagead2.googlesyndication.com", (u) => `<script src="${u}/tag.js"></script>`],
  ["style sheet", "cdn.taboola.com", (u) => `<link rel="stylesheet" href="${u}/widget.css">`],
  ["frame", "ib.adnxs.com", (u) => `<iframe src="${u}/slot"></iframe>`],
  ["fetch", "c.amazon-adsystem.com", (u) => `<script>window.__fetch = fetch("${u}/bid").catch(() => {});</script>`],
  [
    "XHR",
    "sb.scorecardresearch.com",
    (u) => `<script>window.__xhr = new Promise((done) => { const x = new XMLHttpRequest();
      x.onloadend = done; x.open("GET", "${u}/beacon"); x.send(); });</script>`,
  ],
];
const hosts = TRACKERS.map(([, host]) => host);

const trackerPage = () =>
  `<!doctype html><title>trackers</title><img src="/own.gif">` + TRACKERS.map(([, host, tag]) => tag(`http://${host}`)).join("");

async function start(t) {
  const session = await makeSession();
  const site = await startPages((p) => (p === "/trackers" ? trackerPage() : `<!doctype html><title>${p}</title>${p}`));
  const guard = await startGuardSocks();
  t.after(async () => {
    await guard.close();
    await site.close();
    await session.close();
  });
  return { session, site, guard };
}

// A tunnelled tab of the tracker page, once its load event has come and its fetch and XHR have
// settled: by then the page has made every request it will make.
async function openTrackers(kiv, site, label, adblock) {
  const args = { label, url: site.url("/trackers"), x: 0, y: 300, width: 600, height: 300, glass: false, adblock, proxy: true };
  assert.deepEqual(await kiv.invoke("webview_create", args), { ok: true, value: null });
  await waitFor(
    () =>
      kiv.eval(
        `if (location.pathname !== "/trackers" || document.readyState !== "complete") return false;
         await Promise.all([window.__fetch, window.__xhr]); return true;`,
        label,
      ),
    { what: `the tracker page (ad blocking ${adblock ? "on" : "off"})`, timeout: 60000 },
  );
}

test("with ad blocking on a tab never requests a listed host; with it off it does", async (t) => {
  const { session, site, guard } = await start(t);
  const kiv = await startKiv(session);
  t.after(() => kiv.stop());
  await kiv.waitForStderr(/^\[kiv\] ad filter compiled id=ad-hosts-[0-9a-f]{16}$/);

  await openTrackers(kiv, site, "b1f0c7aa-0d3e-4c55-9a61-3c2d1e0f9a01", true);
  // The page's own picture went through the guard: the tab's requests all pass it.
  assert.equal(site.hits("/own.gif"), 1);
  for (const [kind, host] of TRACKERS) assert.ok(!guard.targets.includes(host), `the ${kind} of ${host} was requested`);

  // The switch off, as the interface turns it off: the navigation filter lets the frame through
  // too, and the tab is made without the content filter. The interface sends its own stored
  // switch once it has drawn; an answer to that comes first, so it can't turn blocking back on.
  await waitFor(async () => (await kiv.answered("set_adblock")).length > 0, { what: "the interface's own ad-blocking switch" });
  assert.deepEqual(await kiv.invoke("set_adblock", { enabled: false }), { ok: true, value: null });
  await openTrackers(kiv, site, "b1f0c7aa-0d3e-4c55-9a61-3c2d1e0f9a02", false);
  assert.equal(site.hits("/own.gif"), 2);
  for (const [kind, host] of TRACKERS) assert.ok(guard.targets.includes(host), `the ${kind} of ${host} was not requested`);
  assert.deepEqual(kiv.glibComplaints(), []);
});

test("the list is compiled at the first start only; later starts load it", async (t) => {
  const { session, site, guard } = await start(t);
  const first = await startKiv(session);
  const compiled = await first.waitForStderr(/^\[kiv\] ad filter compiled id=/);
  await first.stop();

  const kiv = await startKiv(session);
  t.after(() => kiv.stop());
  const id = compiled.split("id=")[1];
  await kiv.waitForStderr(`[kiv] ad filter loaded id=${id}`);
  assert.deepEqual(kiv.stderrLines().filter((l) => l.startsWith("[kiv] ad filter compiled")), []);
  // What was loaded blocks as what was compiled did.
  await openTrackers(kiv, site, "b1f0c7aa-0d3e-4c55-9a61-3c2d1e0f9a03", true);
  assert.equal(site.hits("/own.gif"), 1);
  assert.deepEqual(
    guard.targets.filter((h) => hosts.includes(h)),
    [],
  );
});
