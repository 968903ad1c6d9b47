// The interface's ad-blocking and tunnel switches in the real program. Both use the tunnel's
// fixed port 10808, which run.sh gives every file a network namespace of its own for.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import path from "node:path";
import { existsSync, readFileSync, readdirSync, readlinkSync } from "node:fs";
import { execFileAsync, makeSession, startKiv, waitFor, windowId } from "./lib/kiv.mjs";
import { activeMainWindow, click, clickAt, clickStill, INPUT_WAIT, xdotool } from "./lib/input.mjs";
import { assertPagesFit, tunnelPopupPages } from "./lib/popup.mjs";
import { alive, installWithFakeXray, installWithoutXray, startGuardSocks } from "./lib/tunnel.mjs";

const TAB = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
const UI = "kiv-ui-popup";

// The process owning the loopback socket whose local port is `port`, found through /proc.
function socketOwnedBy(pid, port) {
  const hex = port.toString(16).toUpperCase().padStart(4, "0");
  const inodes = new Set();
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    for (const line of readFileSync(table, "utf8").split("\n").slice(1)) {
      const f = line.trim().split(/\s+/);
      if (f[1]?.endsWith(`:${hex}`)) inodes.add(f[9]);
    }
  }
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        const m = readlinkSync(`/proc/${pid}/fd/${fd}`).match(/^socket:\[(\d+)\]$/);
        return m && inodes.has(m[1]);
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

// A loopback site that tells, for every request, whether it came through the tunnel's child.
async function startSite() {
  const requests = [];
  const site = { requests, tunnelPid: 0 };
  const server = http.createServer((req, res) => {
    const via = site.tunnelPid !== 0 && socketOwnedBy(site.tunnelPid, req.socket.remotePort);
    requests.push({ url: req.url, viaTunnel: via });
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.setHeader("connection", "close");
    res.end(`<!doctype html><title>${req.url}</title>${req.url}`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  site.url = (p) => `http://127.0.0.1:${server.address().port}${p}`;
  site.hits = (p) => requests.filter((r) => r.url === p);
  site.close = () => new Promise((r) => server.close(r));
  return site;
}


// Lays records into the interface's local storage and starts the interface again with them,
// as the next start of the program would.
async function restartInterface(kiv, records) {
  // The running interface writes its privacy record once the tunnel id is known; records laid
  // before that would be written over.
  await waitFor(() => kiv.eval("return localStorage.getItem('kiv-privacy') !== null"), { what: "the interface to settle" });
  await kiv.eval(`const r = ${JSON.stringify(records)};
    for (const [k, v] of Object.entries(r)) localStorage.setItem(k, JSON.stringify({ state: v, version: 0 }));
    window.__kivRestarting = true;
    setTimeout(() => location.reload(), 0);
    return true;`);
  await waitFor(
    () =>
      kiv.eval(`return !window.__kivRestarting && document.readyState === 'complete' &&
        !!document.querySelector('button[aria-label="Kiv VPN"]')`),
    { what: "the interface to start again" },
  );
  // Its start-up effects tell the native side the ad-blocking switch and close any pop-up; a
  // test goes on once both have been answered, or a pop-up it opens could be closed under it.
  const adblock = records["kiv-privacy"]?.adblock;
  await waitFor(
    async () =>
      (await kiv.answered("ui_popup_close")).length > 0 &&
      (await kiv.answered("set_adblock")).some((c) => c.answer.ok && (adblock === undefined || c.args.enabled === adblock)),
    { what: "the interface's start-up commands" },
  );
}

// The program beside the stand-in for Xray, its interface started again with one tab of the
// loopback site open, loaded direct with the tunnel off.
async function startWithOneTab(t, { install = installWithFakeXray } = {}) {
  const session = await makeSession();
  const binary = install(session.root);
  const log = path.join(session.root, "xray.log");
  const site = await startSite();
  const kiv = await startKiv(session, { binary, env: { KIV_FAKE_XRAY_LOG: log } });
  t.after(async () => {
    await kiv.stop();
    // A child left behind would hold the tunnel's port for every later test.
    if (existsSync(log))
      for (const line of readFileSync(log, "utf8").trim().split("\n").filter(Boolean)) {
        const { pid } = JSON.parse(line);
        if (alive(pid)) process.kill(pid, "SIGKILL");
      }
    await site.close();
    await session.close();
  });
  const tab = { id: TAB, title: "page", url: site.url("/page"), folderId: null, pinned: false };
  await restartInterface(kiv, {
    "kiv-state": { tabs: [tab], folders: [], activeId: TAB, wallpaper: null, closed: [] },
    "kiv-onboarding": { done: true },
    "kiv-privacy": { adblock: true, vpn: false },
  });
  await waitFor(() => site.hits("/page").length >= 1, { what: "the tab's page, direct" });
  return { kiv, site, log, binary };
}

const adLines = (kiv) => kiv.stderrLines().filter((l) => l.includes("(ad host)"));

test("the interface's ad-blocking switch reaches the navigation filter", async (t) => {
  const session = await makeSession();
  const site = await startSite();
  const guard = await startGuardSocks();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await guard.close();
    await site.close();
    await session.close();
  });
  // A tunnelled tab, so that a host the filter lets through is asked of the guard, never of the
  // network.
  const args = { label: TAB, url: site.url("/guarded"), x: 0, y: 300, width: 600, height: 300, glass: false, adblock: true, proxy: true };

  await restartInterface(kiv, { "kiv-privacy": { adblock: false, vpn: false } });
  assert.deepEqual(await kiv.invoke("webview_create", args), { ok: true, value: null });
  await waitFor(() => kiv.eval("return location.pathname === '/guarded' && document.readyState === 'complete'", TAB), {
    what: "the tab's page",
  });
  await kiv.invoke("webview_navigate", { label: TAB, url: "http://ads.doubleclick.net/off" });
  await waitFor(() => guard.targets.includes("ads.doubleclick.net"), { what: "the ad host to be let through" });
  assert.deepEqual(adLines(kiv), []);

  await restartInterface(kiv, { "kiv-privacy": { adblock: true, vpn: false } });
  await kiv.invoke("webview_navigate", { label: TAB, url: "http://www.an.yandex.ru/on" });
  await kiv.waitForStderr("[kiv] blocked navigation (ad host): www.an.yandex.ru");
  // A navigation after it goes through the guard; had the blocked one gone anywhere, it would
  // have been asked for first.
  await kiv.invoke("webview_navigate", { label: TAB, url: site.url("/after") });
  await waitFor(() => site.hits("/after").length === 1, { what: "the navigation after the blocked one" });
  assert.ok(!guard.targets.includes("www.an.yandex.ru"), "a blocked host is never asked for");
});


test("the tunnel switch starts the tunnel, re-creates the tab through it, and ends it", async (t) => {
  const { kiv, site, log } = await startWithOneTab(t);

  // The switch in the tunnel pop-up, which stays open through both switches: the tab re-created
  // behind it leaves it the keys, so it still closes when the user clicks elsewhere.
  const popup = async () => (await kiv.webviews()).find((v) => v.label === UI);
  const popupShows = (pattern) =>
    waitFor(
      async () => pattern.test(await kiv.eval("return document.readyState === 'complete' && document.body.innerText", UI)),
      { what: `the pop-up to show ${pattern}` },
    );
  const flip = () => kiv.eval(`document.querySelector('a[href="kiv-ui://vpn"]').click(); return true`, UI);

  await kiv.eval(`document.querySelector('button[aria-label="Kiv VPN"]').click(); return true`);
  await waitFor(async () => (await popup())?.focus, { what: "the tunnel pop-up with the keys" });
  await popupShows(/Turn on/);
  await flip();
  await kiv.waitForStderr("[kiv] vpn started (socks 127.0.0.1:10808)");
  const child = JSON.parse(readFileSync(log, "utf8").trim().split("\n").pop());
  assert.match(child.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  site.tunnelPid = child.pid;
  // The tunnel id is a credential: it lives in the keyring, never in the interface's record.
  assert.doesNotMatch(await kiv.eval("return localStorage.getItem('kiv-privacy')"), new RegExp(child.id));
  await waitFor(async () => (await kiv.invoke("secret.get", { key: "kiv-vpn-id" })).value === child.id, {
    what: "the tunnel id in the keyring",
  });

  await waitFor(() => site.requests.some((r) => r.url === "/page" && r.viaTunnel), {
    what: "the tab re-created through the tunnel",
    timeout: 20000,
  });
  await popupShows(/Protected/);
  assert.equal((await popup()).focus, true, "the re-created tab left the keys with the pop-up");

  const before = site.hits("/page").length;
  const stops = () => kiv.stderrLines().filter((l) => l === "[kiv] vpn stopped").length;
  const stopped = stops();
  await flip();
  await waitFor(() => stops() > stopped, { what: "vpn_stop" });
  await waitFor(() => !alive(child.pid), { what: "the tunnel child to end", timeout: 5000 });
  await waitFor(() => site.hits("/page").length > before, { what: "the tab re-created direct" });
  assert.equal(site.hits("/page").at(-1).viaTunnel, false);
  await popupShows(/Turn on/);
  // A click on the page, with the real pointer, closes it.
  const page = (await kiv.webviews()).find((v) => v.label === TAB).rect;
  const win = await windowId(kiv.proc.pid);
  await execFileAsync("xdotool", ["mousemove", "--window", win, String(Math.round(page.x + page.width / 2)),
    String(Math.round(page.y + page.height / 2)), "click", "1"]);
  await waitFor(async () => !(await popup()), { what: "the pop-up to close on a click elsewhere" });

  // The next start with the switch stored on starts the tunnel at once, with the same id.
  await restartInterface(kiv, { "kiv-privacy": { adblock: true, vpn: true } });
  const starts = () => readFileSync(log, "utf8").trim().split("\n").map((l) => JSON.parse(l));
  await waitFor(() => starts().length === 2, { what: "the tunnel started at start-up" });
  assert.equal(starts()[1].id, child.id);
  // Closing the window ends the tunnel child with it.
  kiv.invoke("win_close").catch(() => {});
  await kiv.exited;
  await waitFor(() => !alive(starts()[1].pid), { what: "the second tunnel child to end", timeout: 5000 });
});


// The status line of a tunnel pop-up page as it was sent to the native pop-up.
const statusOf = (html) => /font-weight:500">([^<]*)</.exec(html)?.[1];

test("one flip: the tab is re-created once, through the tunnel once it is ready, and the pop-up says so in order", async (t) => {
  const { kiv, site, log } = await startWithOneTab(t);
  const win = await activeMainWindow(kiv.proc.pid);

  await click(kiv, win, 'button[aria-label="Kiv VPN"]');
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && /Turn on/.test(document.body.innerText)", UI), {
    what: "the tunnel pop-up",
  });
  const from = (await kiv.calls()).length;
  await click(kiv, win, "a.tog", UI);

  await kiv.waitForStderr("[kiv] vpn started (socks 127.0.0.1:10808)");
  site.tunnelPid = JSON.parse(readFileSync(log, "utf8").trim().split("\n").pop()).pid;
  await waitFor(() => site.requests.some((r) => r.url === "/page" && r.viaTunnel), {
    what: "the tab re-created through the tunnel",
    timeout: 20000,
  });
  const calls = (await kiv.calls(from)).filter((c) => c.args?.label === TAB || c.cmd === "vpn_start" || c.cmd === "ui_popup_open");
  const tabCalls = calls.filter((c) => c.cmd === "webview_destroy" || c.cmd === "webview_create");
  assert.deepEqual(
    tabCalls.map((c) => [c.cmd, c.args.proxy]),
    [["webview_destroy", undefined], ["webview_create", true]],
  );
  assert.ok(calls.findIndex((c) => c.cmd === "vpn_start") < calls.indexOf(tabCalls[0]), "re-created only after the start");
  const statuses = calls.filter((c) => c.cmd === "ui_popup_open").map((c) => statusOf(c.args.html));
  assert.deepEqual(statuses.filter((s, i) => s !== statuses[i - 1]), ["Connecting…", "Protected"]);
  assert.equal(site.hits("/page").filter((r) => !r.viaTunnel).length, 1, "no load went direct after the flip");

  // Still open, showing the last state; a click in the interface outside it closes it.
  await waitFor(async () => /Protected/.test(await kiv.eval("return document.body.innerText", UI).catch(() => "")), {
    what: "the pop-up showing Protected",
  });
  const view = (await kiv.webviews()).find((v) => v.label === UI);
  assert.ok(view, "the pop-up is still open");
  await clickAt(win, { x: 100, y: 700 });
  await waitFor(async () => !(await kiv.webviews()).some((v) => v.label === UI), { what: "the pop-up to close" });

  // Every page it showed, its bottom note included, fits inside its card.
  await assertPagesFit(assert, kiv, await tunnelPopupPages(kiv));
  assert.deepEqual(kiv.glibComplaints(), []);
});


// What the open tunnel pop-up reads, once it reads something matching pattern.
const popupReads = (kiv, pattern) =>
  waitFor(
    async () => {
      const text = await kiv.eval("return document.readyState === 'complete' ? document.body.innerText : ''", UI).catch(() => "");
      return pattern.test(text) && text;
    },
    { what: `the tunnel pop-up to read ${pattern}`, timeout: INPUT_WAIT },
  );

// The user's own flip: the toolbar's tunnel button (unless its pop-up is open), then its switch.
async function flipTunnel(kiv, win) {
  if (!(await kiv.webviews()).some((v) => v.label === UI)) {
    await click(kiv, win, 'button[aria-label="Kiv VPN"]');
    await popupReads(kiv, /Kiv VPN/);
  }
  await click(kiv, win, "a.tog", UI);
}

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");

test("with no Xray installed the switch springs back, and the pop-up says where the program goes, in English and Russian", async (t) => {
  const { kiv, site, binary } = await startWithOneTab(t, { install: installWithoutXray });
  const folder = `${path.dirname(binary)}/resources/`;
  const win = await activeMainWindow(kiv.proc.pid);
  const from = (await kiv.calls()).length;

  await flipTunnel(kiv, win);
  const en = await popupReads(kiv, new RegExp(`Xray is not installed: put the xray program in ${escaped(folder)}`));
  assert.match(en, /Turn on/);
  assert.equal(await kiv.eval("return !!document.querySelector('[data-kiv-vpn-fault]')"), true, "the toolbar's shield says so too");

  await restartInterface(kiv, {
    "kiv-state": { tabs: [{ id: TAB, title: "page", url: site.url("/page"), folderId: null, pinned: false }], folders: [], activeId: TAB, wallpaper: null, closed: [] },
    "kiv-onboarding": { done: true },
    "kiv-privacy": { adblock: true, vpn: false },
    "kiv-locale": { locale: "ru" },
  });
  await flipTunnel(kiv, win);
  const ru = await popupReads(kiv, new RegExp(`Xray не установлен: положи программу xray в ${escaped(folder)}`));
  assert.match(ru, /Включить защиту/);

  // A start that never began holds nothing: the tab stayed direct throughout.
  const recreated = (await kiv.calls(from)).filter((c) => c.cmd === "webview_create" && c.args.label === TAB);
  assert.ok(recreated.every((c) => c.args.proxy === false), JSON.stringify(recreated.map((c) => c.args.proxy)));
  await assertPagesFit(assert, kiv, await tunnelPopupPages(kiv, from));
  assert.deepEqual(kiv.glibComplaints(), []);
});

test("a tunnel whose Xray dies says it stopped, and its tab never reaches the site direct until the user switches again", async (t) => {
  const { kiv, site, log } = await startWithOneTab(t);
  const win = await activeMainWindow(kiv.proc.pid);
  const children = () => readFileSync(log, "utf8").trim().split("\n").map((l) => JSON.parse(l));
  await kiv.record("kiv-page-load");
  // Where the user types an address, as the user does.
  const goTo = async (p) => {
    await clickStill(kiv, win, "#kiv-omnibox");
    await xdotool("type", "--delay", 20, site.url(p));
    await xdotool("key", "Return");
    await waitFor(
      async () => (await kiv.events("kiv-page-load")).some((e) => e.label === TAB && !e.loading && e.url === site.url(p)),
      { what: `the tab's load of ${p} to end`, timeout: INPUT_WAIT },
    );
  };

  await flipTunnel(kiv, win);
  await kiv.waitForStderr("[kiv] vpn started (socks 127.0.0.1:10808)");
  const child = children()[0];
  site.tunnelPid = child.pid;
  await waitFor(() => site.requests.some((r) => r.url === "/page" && r.viaTunnel), { what: "the tab through the tunnel", timeout: INPUT_WAIT });
  await popupReads(kiv, /Protected/);

  const from = (await kiv.calls()).length;
  process.kill(child.pid, "SIGKILL");
  const told = await popupReads(kiv, /The tunnel stopped: xray exited with exit status 137/);
  assert.match(told, /Turn on/);
  assert.doesNotMatch(told, /Encrypted tunnel active/);
  await kiv.waitForStderr("[kiv] the tunnel ended by itself: xray exited with exit status 137");
  assert.equal(await kiv.eval("return !!document.querySelector('[data-kiv-vpn-fault]')"), true);

  // The switch shows off, yet the tab keeps the tunnel's port: a new address fails there.
  await goTo("/after-death");
  assert.deepEqual(site.hits("/after-death"), [], "nothing reached the site direct");
  const created = () => kiv.calls(from).then((cs) => cs.filter((c) => c.cmd === "webview_create" && c.args.label === TAB));
  assert.deepEqual(await created(), [], "the tab was never re-created direct");

  // The user's own flip starts a new tunnel, and the same tab goes through it.
  await flipTunnel(kiv, win);
  await popupReads(kiv, /Protected/);
  await waitFor(() => children().length === 2, { what: "a second tunnel child" });
  site.tunnelPid = children()[1].pid;
  await goTo("/again");
  assert.deepEqual(site.hits("/again").map((r) => r.viaTunnel), [true]);
  assert.deepEqual(await created(), [], "the tab kept its tunnelled web view throughout");
  assert.deepEqual(kiv.glibComplaints(), []);
});
