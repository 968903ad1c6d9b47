// Self-update of the real program: four seconds after the interface has mounted it asks the
// updater for the manifest of a loopback HTTPS server, installs a package signed by minisign
// and restarts into it; every failure is only a console line.
import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { buildDir, execFileAsync, makeSession, sleep, startKiv, waitFor } from "./lib/kiv.mjs";
import { loopbackServer, testCertificate } from "./lib/loopback_https.mjs";

const updatesBinary = path.join(buildDir, "kiv-e2e-plugins");

// A package that, run as the program, records that it ran and in which process.
const PACKAGE = '#!/bin/sh\necho "new executable pid=$$" >> "$KIV_E2E_MARKER"\n';

// A key pair and a certificate of this test's own, removed when it ends.
async function keysAndCertificate(t) {
  const certificate = await testCertificate(t);
  const dir = certificate.dir;
  const pub = path.join(dir, "key.pub");
  const sec = path.join(dir, "key.sec");
  await execFileAsync("minisign", ["-G", "-f", "-W", "-p", pub, "-s", sec]);
  return { dir, sec, certificate, cert: certificate.cert, pubkey: readFileSync(pub).toString("base64") };
}

async function sign(keys, name, bytes) {
  const file = path.join(keys.dir, name);
  writeFileSync(file, bytes);
  await execFileAsync("minisign", ["-S", "-s", keys.sec, "-m", file, "-x", `${file}.minisig`]);
  return readFileSync(`${file}.minisig`).toString("base64");
}

async function updateServer(t, keys, routes) {
  const server = await loopbackServer(t, keys.certificate, (req, res) => {
    const route = routes[req.url];
    if (!route) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": route.type ?? "application/octet-stream" }).end(route.body);
  });
  return { ...server, paths: () => server.seen.map((s) => s.split(" ")[1]) };
}

function manifest(base, version, signature) {
  return JSON.stringify({
    version,
    notes: "e2e",
    pub_date: "2026-12-01T10:00:00Z",
    platforms: { "linux-x86_64": { signature, url: `${base}/kiv-${version}` } },
  });
}

// Starts a copy of the program (an update replaces the running executable) with the update
// settings pointing at the server, and records the interface's console warnings.
async function startCopy(t, keys, server, extraEnv = {}) {
  const session = await makeSession();
  const install = path.join(session.root, "install");
  mkdirSync(install);
  const binary = path.join(install, "kiv");
  copyFileSync(updatesBinary, binary);
  chmodSync(binary, 0o755);
  const marker = path.join(session.root, "marker.txt");
  const kiv = await startKiv(session, {
    binary,
    env: {
      KIV_UPDATE_ENDPOINT: `${server.base}/latest.json`,
      KIV_UPDATE_PUBKEY: keys.pubkey,
      KIV_TEST_TLS_CA_FILE: keys.cert,
      KIV_E2E_MARKER: marker,
      ...extraEnv,
    },
  });
  await kiv.eval(`window.__warnings = [];
    const warn = console.warn.bind(console);
    console.warn = (...a) => { window.__warnings.push(a.map(String).join(" ")); warn(...a); };
    return true;`);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  return { kiv, binary, marker };
}

const warnings = (kiv) => kiv.eval("return window.__warnings");

test("a newer signed version is installed and the program restarts into it", async (t) => {
  const keys = await keysAndCertificate(t);
  const routes = {};
  const server = await updateServer(t, keys, routes);
  routes["/latest.json"] = { type: "application/json", body: manifest(server.base, "1.0.6", await sign(keys, "pkg", PACKAGE)) };
  routes["/kiv-1.0.6"] = { body: PACKAGE };
  const { kiv, binary, marker } = await startCopy(t, keys, server);

  const exit = await Promise.race([kiv.exited, sleep(30000).then(() => null)]);
  assert.ok(exit, `the program did not restart; stderr:\n${kiv.stderr}`);
  assert.deepEqual(exit, { code: 0, signal: null });
  assert.equal(readFileSync(binary, "utf8"), PACKAGE);
  // The same process, now running the new executable.
  assert.equal(readFileSync(marker, "utf8"), `new executable pid=${kiv.proc.pid}\n`);
  assert.deepEqual(server.paths(), ["/latest.json", "/kiv-1.0.6"]);
});

test("the same version offered again changes nothing", async (t) => {
  const keys = await keysAndCertificate(t);
  const routes = {};
  const server = await updateServer(t, keys, routes);
  routes["/latest.json"] = { type: "application/json", body: manifest(server.base, "1.0.5", await sign(keys, "pkg", PACKAGE)) };
  const { kiv, binary, marker } = await startCopy(t, keys, server);

  await waitFor(() => server.seen.length > 0, { what: "the update check", timeout: 15000 });
  await sleep(1500);
  assert.equal(kiv.proc.exitCode, null, "the program keeps running");
  assert.deepEqual(server.paths(), ["/latest.json"]);
  assert.deepEqual(await warnings(kiv), []);
  assert.equal(readFileSync(binary).equals(readFileSync(updatesBinary)), true);
  assert.equal(existsSync(marker), false);
});

test("a package whose signature fails is refused: only the console line, nothing installed", async (t) => {
  const keys = await keysAndCertificate(t);
  const routes = {};
  const server = await updateServer(t, keys, routes);
  routes["/latest.json"] = { type: "application/json", body: manifest(server.base, "1.0.6", await sign(keys, "pkg", PACKAGE)) };
  routes["/kiv-1.0.6"] = { body: PACKAGE.replace("new", "evil") };
  const { kiv, binary, marker } = await startCopy(t, keys, server);

  const lines = await waitFor(async () => {
    const w = await warnings(kiv);
    return w.length ? w : null;
  }, { what: "the update failure line", timeout: 20000 });
  assert.equal(lines.length, 1);
  assert.match(lines[0], /^\[Kiv\] update check failed .*the update package was refused: the signature does not match the file/);
  assert.equal(kiv.proc.exitCode, null, "the program keeps running");
  assert.equal(readFileSync(binary).equals(readFileSync(updatesBinary)), true);
  assert.equal(existsSync(marker), false);
});

test("an update server that can't be reached only logs the failure line", async (t) => {
  const keys = await keysAndCertificate(t);
  const server = await updateServer(t, keys, {});
  // Nobody listens at the endpoint: the port is closed before the program starts.
  server.close();
  const { kiv } = await startCopy(t, keys, server);

  const lines = await waitFor(async () => {
    const w = await warnings(kiv);
    return w.length ? w : null;
  }, { what: "the update failure line", timeout: 20000 });
  assert.equal(lines.length, 1);
  assert.match(lines[0], /^\[Kiv\] update check failed the update manifest could not be read: /);
  assert.equal(kiv.proc.exitCode, null, "the program keeps running");
});

test("the window answers while a large update is written", async (t) => {
  const keys = await keysAndCertificate(t);
  const routes = {};
  const server = await updateServer(t, keys, routes);
  // A runnable package of 256 MiB: the script ends before its padding.
  const big = Buffer.concat([Buffer.from(`${PACKAGE}exit 0\n`), Buffer.alloc(256 * 1024 * 1024, "#")]);
  routes["/latest.json"] = { type: "application/json", body: manifest(server.base, "1.0.6", await sign(keys, "big", big)) };
  routes["/kiv-1.0.6"] = { body: big };
  const { kiv, binary, marker } = await startCopy(t, keys, server);

  // The package is written to a file of its own beside the program, then renamed over it.
  const folder = path.dirname(binary);
  const writing = () => readdirSync(folder).some((n) => n.startsWith(".kiv."));
  const started = await waitFor(() => writing(), { what: "the package to be written", interval: 1, timeout: 120000 });
  assert.ok(started);
  // Commands one after another while the write goes on: each one's time to its answer, and
  // whether the write was still going when it came.
  const answers = [];
  while (writing() && answers.length < 20) {
    const sent = performance.now();
    const answered = await kiv.invoke("app.version").then(
      (r) => r.ok,
      () => false,
    );
    answers.push({ answered, ms: performance.now() - sent, during: writing() });
  }
  const during = answers.filter((a) => a.answered && a.during);
  // More than one: the window's loop goes on turning through the write, not once between two
  // blocking pieces of it. How fast it answers is the benchmarks' business, not this test's.
  assert.ok(during.length > 1, `commands answered while the package was written: ${JSON.stringify(answers)}`);

  // And the update still goes through.
  await waitFor(() => kiv.proc.exitCode !== null || kiv.proc.signalCode !== null, { what: "the restart", timeout: 120000 });
  assert.deepEqual(await kiv.exited, { code: 0, signal: null });
  assert.equal(readFileSync(marker, "utf8"), `new executable pid=${kiv.proc.pid}\n`);
  assert.equal(statSync(binary).size, big.length);
});
