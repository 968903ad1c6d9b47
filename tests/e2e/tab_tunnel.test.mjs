// Tunnelled tabs in the real program, through a real SOCKS5 server on the tunnel's fixed port
// 10808, which is this file's alone: run.sh gives every file a network namespace of its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import net from "node:net";
import { spawn } from "node:child_process";
import { waitFor, sleep } from "./lib/kiv.mjs";
import { TAB, TAB2, createArgs, inTab, ok, startProgram, startSite } from "./lib/tabs.mjs";
import { SOCKS_PORT, startGuardSocks } from "./lib/tunnel.mjs";


test("tunnelled tabs go through the SOCKS5 proxy on port 10808, direct tabs never do", async (t) => {
  const { site, kiv } = await startProgram(t);
  const other = await startSite();
  t.after(() => other.close());

  const socks = spawn("microsocks", ["-i", "127.0.0.1", "-p", String(SOCKS_PORT)], { stdio: ["ignore", "pipe", "pipe"] });
  let socksLog = "";
  socks.stdout.on("data", (d) => (socksLog += d));
  socks.stderr.on("data", (d) => (socksLog += d));
  const socksExit = new Promise((r) => socks.on("exit", r));
  t.after(() => socks.exitCode === null && socks.kill());
  await waitFor(
    () => new Promise((r) => net.createConnection(SOCKS_PORT, "127.0.0.1").on("connect", function () { this.destroy(); r(true); }).on("error", () => r(false))),
    { what: "microsocks" },
  );

  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/tunnelled"), { proxy: true })), ok);
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB2, other.url("/direct"))), ok);
  assert.equal(await inTab(kiv, TAB, "return location.pathname"), "/tunnelled");
  assert.equal(await inTab(kiv, TAB2, "return location.pathname"), "/direct");
  assert.match(socksLog, new RegExp(`connected to 127\\.0\\.0\\.1:${site.port}`));
  assert.doesNotMatch(socksLog, new RegExp(`:${other.port}`));

  // With the proxy gone the tunnelled tab reaches nothing (no fallback to a direct
  // connection), while the direct tab goes on as before.
  socks.kill();
  await socksExit;
  assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB, url: site.url("/after-stop") }), ok);
  assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB2, url: other.url("/direct-again") }), ok);
  await waitFor(() => other.hits("/direct-again") === 1, { what: "the direct tab's load" });
  await sleep(1000);
  assert.equal(site.hits("/after-stop"), 0);

  // Ad hosts: blocked while ad blocking is on; with it off the tab tries to reach the host,
  // which the guarding proxy shows without anything leaving the machine.
  // Not even a connection is opened to a blocked host, whether the interface or the page
  // asks for it.
  const guard = await startGuardSocks();
  t.after(() => guard.close());
  assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB, url: site.url("/guarded") }), ok);
  assert.equal(await waitFor(() => inTab(kiv, TAB, "return location.pathname === '/guarded' && location.pathname")), "/guarded");
  assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB, url: "http://Ads.DoubleClick.net/x" }), ok);
  await kiv.waitForStderr("[kiv] blocked navigation (ad host): ads.doubleclick.net");
  await kiv.eval("location.href = 'http://www.an.yandex.ru/z'; return true", TAB);
  await kiv.waitForStderr("[kiv] blocked navigation (ad host): www.an.yandex.ru");
  await sleep(500);
  assert.deepEqual([...new Set(guard.targets)], ["127.0.0.1"]);
  assert.equal(await kiv.eval("return location.pathname", TAB), "/guarded");
  assert.deepEqual(await kiv.invoke("set_adblock", { enabled: false }), ok);
  assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB, url: "http://ads.doubleclick.net/y" }), ok);
  await waitFor(() => guard.targets.includes("ads.doubleclick.net"), { what: "the ad host to be let through" });
  assert.equal(kiv.stderrLines().filter((l) => l.includes("(ad host)")).length, 2);
});
