// The tunnel's child on its fixed port 10808 (run.sh gives every file a network namespace of its
// own, so the port is this file's).
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, copyFileSync, mkdirSync, readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { e2eBinary, makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { alive, fakeXray, installWithFakeXray, xrayStarts as starts } from "./lib/tunnel.mjs";

// The interface stops the tunnel at start while its switch is off (once per effect run);
// wait until those stops have settled before starting one.
async function settled(kiv) {
  await kiv.waitForStderr("[kiv] vpn stopped", { timeout: 30000 }).catch(() => {});
  let last = -1;
  await waitFor(async () => {
    const n = kiv.stderrLines().filter((l) => l === "[kiv] vpn stopped").length;
    const stable = n === last;
    last = n;
    return stable;
  }, { interval: 2000, timeout: 30000, what: "the interface's start-up stops" });
}

const portOpen = () =>
  new Promise((resolve) => {
    const s = net.createConnection({ host: "127.0.0.1", port: 10808 });
    s.on("connect", () => {
      s.destroy();
      resolve(true);
    });
    s.on("error", () => resolve(false));
  });


test("closing the window ends the tunnel child", async (t) => {
  const session = await makeSession();
  const log = path.join(session.root, "xray.log");
  const kiv = await startKiv(session, { binary: installWithFakeXray(session.root), env: { KIV_FAKE_XRAY_LOG: log } });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  assert.equal(await portOpen(), false, "port 10808 must be free before the test");
  await settled(kiv);

  const started = await kiv.invoke("vpn_start", { uuid: "0f8fad5b-d9cb-469f-a165-70867728950e" });
  assert.deepEqual(started, { ok: true, value: null });
  await kiv.waitForStderr("[kiv] vpn started (socks 127.0.0.1:10808)");
  const child = JSON.parse(readFileSync(log, "utf8").trim().split("\n").pop());
  assert.equal(child.id, "0f8fad5b-d9cb-469f-a165-70867728950e");
  assert.ok(await portOpen());

  const bad = await kiv.invoke("vpn_start", { uuid: "{0f8fad5b-d9cb-469f-a165-70867728950}" });
  assert.deepEqual(bad, { ok: false, error: "bad uuid" });
  assert.ok(alive(child.pid), "a bad id leaves the running tunnel alone");

  kiv.invoke("win_close").catch(() => {});
  const exit = await kiv.exited;
  assert.equal(exit.code, 0);
  await waitFor(() => !alive(child.pid), { what: "the tunnel child to end", timeout: 5000 });
  assert.equal(await portOpen(), false);
  assert.deepEqual(kiv.glibComplaints(), [], "nothing from GLib on the way out");
});

test("a program ended by SIGTERM ends the tunnel child too", async (t) => {
  const session = await makeSession();
  const log = path.join(session.root, "xray.log");
  const kiv = await startKiv(session, { binary: installWithFakeXray(session.root), env: { KIV_FAKE_XRAY_LOG: log } });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  await settled(kiv);
  assert.deepEqual(await kiv.invoke("vpn_start", { uuid: "0f8fad5b-d9cb-469f-a165-70867728950e" }), { ok: true, value: null });
  const child = JSON.parse(readFileSync(log, "utf8").trim().split("\n").pop());
  kiv.proc.kill("SIGTERM");
  const exit = await kiv.exited;
  assert.equal(exit.code, 0);
  await waitFor(() => !alive(child.pid), { what: "the tunnel child to end", timeout: 5000 });
});

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The interface stops the tunnel once at start while its switch is off; a start before that
// stop lands would be ended by it.
const interfaceStopped = (kiv) =>
  waitFor(async () => (await kiv.calls()).some((c) => c.cmd === "vpn_stop"), { what: "the interface's start-up stop", timeout: 30000 });

test("a listener on the tunnel's port: the start says so and leaves nothing running", async (t) => {
  const session = await makeSession();
  const log = path.join(session.root, "xray.log");
  const other = net.createServer((s) => s.destroy());
  await new Promise((resolve, reject) => other.once("error", reject).listen(10808, "127.0.0.1", resolve));
  const kiv = await startKiv(session, { binary: installWithFakeXray(session.root), env: { KIV_FAKE_XRAY_LOG: log } });
  t.after(async () => {
    await kiv.stop();
    await new Promise((r) => other.close(r));
    await session.close();
  });
  await interfaceStopped(kiv);

  assert.deepEqual(await kiv.invoke("vpn_start", { uuid: ID }), { ok: false, error: "port 10808 is in use by another program" });
  assert.deepEqual(starts(log), [], "the stand-in was never started");
  assert.ok(!kiv.stderrLines().some((l) => l.startsWith("[kiv] vpn started")));

  // Once the port is free the same start works: nothing of the refused one is in the way.
  await new Promise((r) => other.close(r));
  assert.deepEqual(await kiv.invoke("vpn_start", { uuid: ID }), { ok: true, value: null });
  assert.equal(starts(log).length, 1);
  assert.ok(alive(starts(log)[0].pid));
  assert.deepEqual(kiv.glibComplaints(), []);
});

test("a program killed outright takes its tunnel child along, and its next run's tunnel starts", async (t) => {
  const session = await makeSession();
  const log = path.join(session.root, "xray.log");
  const binary = installWithFakeXray(session.root);
  const env = { KIV_FAKE_XRAY_LOG: log };
  const first = await startKiv(session, { binary, env });
  let second = null;
  t.after(async () => {
    await first.stop();
    await second?.stop();
    await session.close();
  });
  await interfaceStopped(first);
  assert.deepEqual(await first.invoke("vpn_start", { uuid: ID }), { ok: true, value: null });
  const child = starts(log)[0];
  assert.ok(alive(child.pid));

  first.proc.kill("SIGKILL");
  await first.exited;
  await waitFor(() => !alive(child.pid), { what: "the tunnel child to end with the program", timeout: 10000 });
  assert.equal(await portOpen(), false);

  second = await startKiv(session, { binary, env });
  await interfaceStopped(second);
  assert.deepEqual(await second.invoke("vpn_start", { uuid: ID }), { ok: true, value: null });
  assert.equal(starts(log).length, 2);
  assert.ok(alive(starts(log)[1].pid));
  assert.deepEqual(second.glibComplaints(), []);
});

// A build at <T>/x/build/kiv looks two folders up, in <T>/resources: when <T> is a folder that
// everyone can write (the shared temporary folder), anyone may have put a program there.
test("a program planted in a folder that others can write is refused, with the reason", async (t) => {
  const session = await makeSession();
  const log = path.join(session.root, "xray.log");
  const shared = path.join(session.root, "shared");
  mkdirSync(path.join(shared, "x", "build"), { recursive: true });
  mkdirSync(path.join(shared, "resources"));
  chmodSync(shared, 0o1777);
  chmodSync(path.join(shared, "resources"), 0o777);
  copyFileSync(fakeXray, path.join(shared, "resources", "xray"));
  const binary = path.join(shared, "x", "build", "kiv-e2e");
  copyFileSync(e2eBinary, binary);
  const kiv = await startKiv(session, { binary, env: { KIV_FAKE_XRAY_LOG: log } });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  await interfaceStopped(kiv);

  const why = `${shared}/x/build/../../resources can be changed by other users`;
  assert.deepEqual(await kiv.invoke("vpn_start", { uuid: ID }), { ok: false, error: `xray binary refused: ${why}` });
  await kiv.waitForStderr(`[kiv] xray binary refused: ${why}`);
  assert.deepEqual(starts(log), [], "the planted program was never started");
  assert.deepEqual(kiv.glibComplaints(), []);
});
