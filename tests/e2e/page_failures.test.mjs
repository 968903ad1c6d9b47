// Pages that don't load, in the real program under the user's hands: a refused port, an untrusted
// certificate, a connection that times out, a name that doesn't resolve (with no network, and
// with one) and a port no browser connects to each give way to the host and the reason in the
// interface's words and look; Try again, clicked or pressed, loads the page once its server is
// up; a failed https page has no padlock, and its server never hears a request.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import { NotYet, execFileAsync, makeSession, screenshot, startKiv, waitFor } from "./lib/kiv.mjs";
import { loopbackServer, testCertificate } from "./lib/loopback_https.mjs";
import { mountNamespace } from "./lib/mounts.mjs";
import { statePrelude, storedTab } from "./lib/state.mjs";
import { INPUT_WAIT, activeMainWindow, clickStill, pageShown, rectNow, xdotool } from "./lib/input.mjs";

const TAB = storedTab(1, "");
const FIELD = "#kiv-omnibox";
const PAGE = "<!doctype html><title>up</title><body>the page is up</body>";

// A port nothing listens on, for now.
async function freePort() {
  const server = net.createServer();
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

// The page, served at port from now on.
async function serveAt(t, port) {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    if (req.url === "/file") {
      res.setHeader("content-type", "application/octet-stream");
      res.setHeader("content-disposition", 'attachment; filename="file.bin"');
      res.end("bytes");
      return;
    }
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(PAGE);
  });
  await new Promise((r) => server.listen(port, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  return hits;
}

// A port whose listener never takes a connection and whose queue is full: a connection to it is
// never answered. The system gives up on one after its SYN retries, so this network namespace
// of the test's own retries once (about three seconds) instead of six (two minutes).
async function silentPort(t) {
  writeFileSync("/proc/sys/net/ipv4/tcp_syn_retries", "1");
  assert.equal(readFileSync("/proc/sys/net/ipv4/tcp_syn_retries", "utf8").trim(), "1");
  const listener = spawn(
    "python3",
    ["-c", "import socket,sys\ns=socket.socket()\ns.bind(('127.0.0.1',0))\ns.listen(0)\nprint(s.getsockname()[1],flush=True)\nsys.stdin.read()"],
    { stdio: ["pipe", "pipe", "inherit"] },
  );
  const port = await new Promise((resolve) => listener.stdout.once("data", (d) => resolve(Number(String(d).trim()))));
  const stop = () => {
    filler.destroy();
    listener.stdin.end();
    return new Promise((r) => (listener.exitCode === null ? listener.once("exit", r) : r()));
  };
  // The one connection its queue holds.
  const filler = net.connect(port, "127.0.0.1");
  await new Promise((r) => filler.once("connect", r));
  t.after(stop);
  return { port, stop };
}

const notice = (kiv) =>
  kiv.eval(`const n = document.querySelector("[data-kiv-fail-notice]");
    if (!n) return null;
    const text = (s) => n.querySelector(s)?.textContent ?? null;
    return { reason: n.dataset.kivFailNotice, title: text("[data-kiv-fail-title]"), host: text("[data-kiv-fail-host]") };`);
// The keyboard's focus, which the page had, is on Try again.
const retryFocused = (kiv) =>
  waitFor(() => kiv.eval(`return document.hasFocus() && document.activeElement === document.querySelector("[data-kiv-fail-retry]")`), {
    what: "Try again focused",
    timeout: INPUT_WAIT,
  });
const security = (kiv) => kiv.eval(`return document.querySelector("[data-kiv-security]").dataset.kivSecurity`);

async function failsWith(kiv, reason) {
  return waitFor(
    async () => {
      const n = await notice(kiv);
      return n?.reason === reason && !(await pageShown(kiv, TAB.id)) ? n : null;
    },
    { what: `the ${reason} notice in the page's place`, timeout: INPUT_WAIT },
  );
}

// The page is up in the tab: its view in the page area, showing it, and the notice gone.
async function pageUp(kiv, url) {
  await waitFor(
    async () =>
      (await pageShown(kiv, TAB.id)) &&
      (await notice(kiv)) === null &&
      (await kiv.eval("return location.href + ' ' + document.body?.textContent", TAB.id).catch(() => "")) === `${url} the page is up`,
    { what: `${url} up in the tab`, timeout: INPUT_WAIT },
  );
}

// Typed into the address field, as the user goes somewhere.
async function goTo(kiv, win, url) {
  await clickStill(kiv, win, FIELD);
  await waitFor(() => kiv.eval(`return document.activeElement === document.querySelector(${JSON.stringify(FIELD)})`), {
    what: "the address field focused",
    timeout: INPUT_WAIT,
  });
  await xdotool("key", "ctrl+a");
  await xdotool("type", "--delay", 20, url);
  await waitFor(() => kiv.eval(`return document.querySelector(${JSON.stringify(FIELD)}).value === ${JSON.stringify(url)}`), {
    what: "the typed address",
    timeout: INPUT_WAIT,
  });
  await xdotool("key", "Return");
}

// The notice's title, as drawn: ink that stands far out of the ground beside it, in whatever theme.
async function titleDrawn(kiv, file) {
  const r = await rectNow(kiv, "[data-kiv-fail-title]");
  await waitFor(
    async () => {
      const shot = await screenshot(kiv.proc.pid, file);
      const gray = async (...args) =>
        (await execFileAsync("convert", [shot, ...args, "+repage", "-colorspace", "gray", "-format", "%[fx:minima] %[fx:maxima]", "info:"])).stdout
          .trim()
          .split(" ")
          .map(Number);
      const [ground] = await gray("-crop", `1x1+${Math.round(r.x) - 40}+${Math.round(r.y + r.height / 2)}`);
      const [min, max] = await gray("-crop", `${Math.round(r.width)}x${Math.round(r.height)}+${Math.round(r.x)}+${Math.round(r.y)}`);
      return Math.max(ground - min, max - ground) > 0.45;
    },
    { what: "the notice's title drawn legibly", timeout: INPUT_WAIT },
  );
}

const stored = (key, state) => `localStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(JSON.stringify({ state, version: 0 }))});`;

// The program on one stored tab at url, its window active for real input.
async function start(t, url, { ru = false, theme, env = {}, ...how } = {}) {
  const session = await makeSession();
  t.after(() => session.close());
  const prelude = [
    statePrelude([{ ...TAB, url }], TAB.id),
    ru ? stored("kiv-locale", { locale: "ru", autoTranslate: false, translateTo: "en" }) : "",
    theme ? stored("kiv-theme", { theme }) : "",
  ].join("\n");
  const kiv = await startKiv(session, { ...how, env: { ...env, KIV_TEST_UI_PRELUDE: prelude } });
  t.after(() => kiv.stop());
  return { kiv, session, win: await activeMainWindow(kiv.proc.pid) };
}

test("refused, untrusted, timed out and unresolvable pages tell why; Try again by click and by key loads them once up", async (t) => {
  const refused = await freePort();
  const refusedUrl = `http://127.0.0.1:${refused}/page`;
  const { kiv, win, session } = await start(t, refusedUrl);

  // The stored tab's page, at a port nobody listens on.
  assert.deepEqual(await failsWith(kiv, "refused"), {
    reason: "refused",
    title: "The site refused to connect",
    host: `127.0.0.1:${refused}`,
  });
  await titleDrawn(kiv, path.join(session.root, "refused.png"));
  assert.equal(await security(kiv), "http");
  const hits = await serveAt(t, refused);
  await clickStill(kiv, win, "[data-kiv-fail-retry]");
  await pageUp(kiv, refusedUrl);
  assert.deepEqual(hits, ["/page"]);

  // A self-signed certificate: the page is never asked for, and no padlock.
  const certificate = await testCertificate(t);
  const tls = await loopbackServer(t, certificate, (req, res) => res.end(PAGE));
  await goTo(kiv, win, `${tls.base}/secret`);
  assert.deepEqual(await failsWith(kiv, "certificate"), {
    reason: "certificate",
    title: "This site's certificate isn't trusted for this host",
    host: `127.0.0.1:${tls.port}`,
  });
  await retryFocused(kiv);
  assert.equal(await security(kiv), "none");
  assert.equal(await kiv.eval(`return document.querySelector(${JSON.stringify(FIELD)}).value`), "127.0.0.1");
  // Trying again tries again, and fails the same way: no way past.
  const refusals = () => kiv.stderrLines().filter((l) => l.startsWith(`[kiv] page failed label=${TAB.id} reason=certificate url=${tls.base}/secret (`)).length;
  assert.equal(refusals(), 1);
  await clickStill(kiv, win, "[data-kiv-fail-retry]");
  await waitFor(() => refusals() === 2, { what: "the second refusal of the certificate", timeout: INPUT_WAIT });
  assert.equal((await notice(kiv))?.reason, "certificate");
  assert.deepEqual(tls.seen, []);

  // A server that never takes the connection; once one serves the port, Enter on the focused
  // Try again loads the page.
  const silent = await silentPort(t);
  const silentUrl = `http://127.0.0.1:${silent.port}/slow`;
  await goTo(kiv, win, silentUrl);
  assert.deepEqual(await failsWith(kiv, "timed-out"), {
    reason: "timed-out",
    title: "The site took too long to answer",
    host: `127.0.0.1:${silent.port}`,
  });
  await retryFocused(kiv);
  await silent.stop();
  const slowHits = await serveAt(t, silent.port);
  await xdotool("key", "Return");
  await pageUp(kiv, silentUrl);
  assert.deepEqual(slowHits, ["/slow"]);

  // A load another one replaced, and one that turned out to be a download, are no failures.
  const failures = () => kiv.stderrLines().filter((l) => l.startsWith("[kiv] page failed")).length;
  const failed = failures();
  const hanging = http.createServer(() => {});
  await new Promise((r) => hanging.listen(0, "127.0.0.1", r));
  const asked = new Promise((r) => hanging.once("request", r));
  t.after(() => {
    hanging.closeAllConnections();
    return new Promise((r) => hanging.close(r));
  });
  await goTo(kiv, win, `http://127.0.0.1:${hanging.address().port}/never`);
  await asked;
  // The page took the keyboard when the load began, as it does after Enter in the field.
  await waitFor(
    async () => {
      const v = (await kiv.webviews()).find((x) => x.label === TAB.id);
      if (v?.focus) return true;
      throw new NotYet(`the page's view is ${JSON.stringify(v)}`);
    },
    { what: "the loading page focused", timeout: INPUT_WAIT },
  );
  const nextUrl = `http://127.0.0.1:${silent.port}/next`;
  await goTo(kiv, win, nextUrl);
  await pageUp(kiv, nextUrl);
  await goTo(kiv, win, `http://127.0.0.1:${silent.port}/file`);
  await waitFor(() => existsSync(path.join(session.home, "Downloads", "file.bin")), { what: "the file downloaded", timeout: INPUT_WAIT });
  await pageUp(kiv, nextUrl);
  assert.equal(failures(), failed);

  // This namespace has no network at all: a name can't resolve, whatever it is.
  const { stdout: routes } = await execFileAsync("ip", ["route", "show", "default"]);
  assert.equal(routes.trim(), "", "the test's network namespace has a default route");
  await goTo(kiv, win, "http://no-such-host.invalid/");
  assert.deepEqual(await failsWith(kiv, "offline"), {
    reason: "offline",
    title: "No internet connection",
    host: "no-such-host.invalid",
  });
  await retryFocused(kiv);

  // The failed page has its place in the tab's history: Back returns to the page before it, and
  // Forward tries it again.
  await clickStill(kiv, win, 'button[aria-label="Back"]');
  await pageUp(kiv, nextUrl);
  await clickStill(kiv, win, 'button[aria-label="Forward"]');
  assert.equal((await failsWith(kiv, "offline")).host, "no-such-host.invalid");
  assert.equal((await kiv.webviews()).find((v) => v.label === TAB.id).uri, "http://no-such-host.invalid/");
});

test("an address at a port no browser connects to, typed in a tab that shows a page, tells so; Try again fails alike, Back returns", async (t) => {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}/page`;
  await serveAt(t, port);
  const { kiv, win, session } = await start(t, url);
  await pageUp(kiv, url);
  const refusals = (address) => kiv.stderrLines().filter((l) => l.startsWith(`[kiv] page failed label=${TAB.id} reason=bad-port url=${address} (`)).length;

  // Mail, the X server and the first port of all: a server listens at each, and never hears of it.
  for (const bad of [25, 6000, 1]) {
    const hits = await serveAt(t, bad);
    const badUrl = `http://127.0.0.1:${bad}/x`;
    await goTo(kiv, win, badUrl);
    assert.deepEqual(await failsWith(kiv, "bad-port"), {
      reason: "bad-port",
      title: "Kiv doesn't connect to this port",
      host: `127.0.0.1:${bad}`,
    });
    await titleDrawn(kiv, path.join(session.root, `bad-port-${bad}.png`));
    await retryFocused(kiv);
    assert.equal(await kiv.eval(`return document.querySelector(${JSON.stringify(FIELD)}).value`), "127.0.0.1");
    assert.equal(refusals(badUrl), 1);

    if (bad === 1) {
      // Try again, by click and by key, fails the same way and leaves the tab where it was.
      await clickStill(kiv, win, "[data-kiv-fail-retry]");
      await waitFor(() => refusals(badUrl) === 2, { what: "the second refusal", timeout: INPUT_WAIT });
      await retryFocused(kiv);
      await xdotool("key", "Return");
      await waitFor(() => refusals(badUrl) === 3, { what: "the third refusal", timeout: INPUT_WAIT });
      assert.equal((await notice(kiv))?.reason, "bad-port");
      // The field holds the address as typed once the user goes to it.
      await clickStill(kiv, win, FIELD);
      await waitFor(() => kiv.eval(`return document.querySelector(${JSON.stringify(FIELD)}).value === ${JSON.stringify(badUrl)}`), {
        what: "the typed address in the field",
        timeout: INPUT_WAIT,
      });
      await xdotool("key", "Escape");
    }
    // One step back is the page before it, with no empty page between.
    await clickStill(kiv, win, 'button[aria-label="Back"]');
    await pageUp(kiv, url);
    assert.deepEqual(hits, []);
  }
});

for (const { theme, ru, title, retry } of [
  { theme: "light", ru: true, title: "Адрес сайта не найден", retry: "Попробовать снова" },
  { theme: "glass", ru: false, title: "This site's address can't be found", retry: "Try again" },
]) {
  test(`a name that doesn't resolve on a network, in the ${theme} theme${ru ? ", in Russian" : ""}`, async (t) => {
    // The system's network counts as present; the resolver still has no server to ask.
    const { kiv, session } = await start(t, "http://no-such-host.invalid/a", { ru, theme, env: { GIO_USE_NETWORK_MONITOR: "base" } });
    await waitFor(() => kiv.eval(`return document.documentElement.dataset.theme === ${JSON.stringify(theme)}`), { what: `the ${theme} theme` });
    assert.deepEqual(await failsWith(kiv, "name-not-found"), { reason: "name-not-found", title, host: "no-such-host.invalid" });
    await titleDrawn(kiv, path.join(session.root, `${theme}.png`));
    assert.equal(await kiv.eval(`return document.querySelector("[data-kiv-fail-retry]").textContent`), retry);
  });
}

test("the padlock stands for a page that came over https with a certificate the system trusts", async (t) => {
  const certificate = await testCertificate(t);
  const tls = await loopbackServer(t, certificate, (req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(PAGE);
  });
  // The system's trusted authorities, as the program started in this mount namespace sees them:
  // the test's own certificate alone.
  const ns = await mountNamespace(t);
  await ns.sh(`mount --bind ${certificate.cert} /etc/ssl/certs/ca-certificates.crt`);
  const url = `${tls.base}/secure`;
  const { kiv, win } = await start(t, url, ns.start());
  await pageUp(kiv, url);
  await waitFor(async () => (await security(kiv)) === "lock", { what: "the padlock", timeout: INPUT_WAIT });
  // The same server by its name, for which the certificate was not made: no page and no padlock.
  await goTo(kiv, win, `https://localhost:${tls.port}/secure`);
  assert.deepEqual(await failsWith(kiv, "certificate"), {
    reason: "certificate",
    title: "This site's certificate isn't trusted for this host",
    host: `localhost:${tls.port}`,
  });
  assert.equal(await security(kiv), "none");
  assert.deepEqual(tls.seen, [`127.0.0.1:${tls.port} /secure`]);
  assert.match(kiv.stderrLines().find((l) => l.startsWith("[kiv] page failed")), /reason=certificate .*made for another host/);
});
