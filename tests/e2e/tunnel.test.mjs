// The tunnel's child on its fixed port 10808 (run.sh gives every file a network namespace of its
// own, so the port is this file's).
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { alive, installWithFakeXray } from "./lib/tunnel.mjs";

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
