import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { makeSession, startKiv, runKiv, screenshot, colourCount, waitFor, execFileAsync, nameOwned } from "./lib/kiv.mjs";

test("the window main shows the interface and the bridge answers", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });

  const win = await waitFor(async () => {
    const w = await kiv.window();
    return w.width === 1280 && w.height === 820 ? w : null;
  }, { what: "a 1280 x 820 window" });
  assert.equal(win.title, "Kiv");
  assert.equal(win.decorated, false);

  await waitFor(() => kiv.eval("return document.getElementById('root')?.childElementCount > 0"), {
    what: "the interface to render",
  });
  // Software rendering under a loaded machine can take a while to paint the first frame.
  await waitFor(async () => {
    const shot = await screenshot(kiv.proc.pid, path.join(session.root, "window.png"));
    return (await colourCount(shot)) > 4;
  }, { what: "a window that is not blank", timeout: 30000, interval: 500 });

  assert.deepEqual(await kiv.invoke("webview_exists", { label: "main" }), { ok: true, value: true });
  assert.deepEqual(await kiv.invoke("webview_exists", { label: "Main" }), { ok: true, value: false });
  for (const name of ["Webview_exists", "webview_exists ", "webview_existsx", "take_startup"]) {
    assert.deepEqual(await kiv.invoke(name, { label: "main" }), {
      ok: false,
      error: `Command ${name} not found`,
    });
  }
  const bad = await kiv.invoke("set_adblock", { enabled: "false" });
  assert.equal(bad.ok, false);
  assert.match(bad.error, /set_adblock/);
  assert.match(bad.error, /enabled/);
  const missing = await kiv.invoke("open_path", {});
  assert.equal(missing.ok, false);
  assert.match(missing.error, /open_path.*path|path.*open_path/);
  assert.deepEqual(await kiv.invoke("set_adblock", { enabled: false }), { ok: true, value: null });

  // Shell commands outside the interface's permission set are refused.
  const refused = await kiv.invoke("shell.execute", { program: "sh" });
  assert.equal(refused.ok, false);

  // No standard output at all; diagnostics go to standard error.
  assert.equal(kiv.stdout, "");
});

test("the start-up URL is taken once, by the interface, as a tab", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session, { args: ["ftp://example.test/", "http://a.test/x", "https://b.test/"] });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  // The interface takes it when it mounts and opens it as the active tab.
  await waitFor(
    () => kiv.eval(`const r = JSON.parse(localStorage.getItem("kiv-state") || "null");
      const s = r && r.state;
      return !!s && s.tabs.some((t) => t.url === "http://a.test/x" && t.id === s.activeId);`),
    { what: "the start-up URL as the active tab", timeout: 30000 },
  );
  assert.deepEqual(await kiv.invoke("take_startup_url"), { ok: true, value: null });
});

test("a second start hands its URL to the running instance and exits without a window", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  await kiv.record("kiv-open-url");
  await kiv.invoke("win_minimize");

  // It ends by itself, at once: one that hangs is killed at the time-out and fails here.
  const second = await runKiv(session, ["--", "https://second.test/page?q=1"]);
  assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, `second start: ${second.stderr}`);

  const events = await waitFor(async () => {
    const e = await kiv.events("kiv-open-url");
    return e.length ? e : null;
  }, { what: "kiv-open-url" });
  assert.deepEqual(events, ["https://second.test/page?q=1"]);

  // The first instance still has its one window, brought back from the taskbar.
  const { stdout } = await execFileAsync("xdotool", ["search", "--onlyvisible", "--pid", String(kiv.proc.pid)]);
  assert.equal(stdout.trim().split("\n").filter(Boolean).length, 1);
  await waitFor(async () => !(await kiv.window()).minimized, { what: "the window restored" });
});

test("the interface never navigates away from its own origin", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  await kiv.eval("location.href = 'https://example.test/'; return true;").catch(() => {});
  await new Promise((r) => setTimeout(r, 500));
  const views = await kiv.webviews();
  const main = views.find((v) => v.label === "main");
  assert.match(main.uri, /^kivapp:\/\/app\//);
  assert.deepEqual(await kiv.invoke("webview_exists", { label: "main" }), { ok: true, value: true });
});

test("vpn_stop with no tunnel running still logs and answers null", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  assert.deepEqual(await kiv.invoke("vpn_stop"), { ok: true, value: null });
  await kiv.waitForStderr("[kiv] vpn stopped");
});

test("without a display the program ends with exit code 101 and says why", async () => {
  const session = await makeSession();
  const env = { ...session.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const r = await runKiv(session, [], { env });
  await session.close();
  assert.deepEqual({ code: r.code, signal: r.signal }, { code: 101, signal: null });
  assert.match(r.stderr, /^\[kiv\] /m);
  assert.equal(r.stdout, "");
});

test("second starts during the first one's cold start hand over their URLs, in order, once the interface listens", async (t) => {
  const session = await makeSession();
  const starting = startKiv(session);
  t.after(async () => {
    await (await starting).stop();
    await session.close();
  });
  // The first instance owns the program's name on the bus well before its interface listens.
  await waitFor(() => nameOwned(session.env, "com.kiv.browser"), {
    what: "the first instance on the bus",
    interval: 20,
  });
  for (const url of ["https://cold.test/one", "https://cold.test/two?x=1"]) {
    const second = await runKiv(session, [url]);
    assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, `second start: ${second.stderr}`);
  }
  const kiv = await starting;
  const urls = await waitFor(
    async () => {
      const r = JSON.parse((await kiv.eval(`return localStorage.getItem("kiv-state")`)) || "null");
      const urls = r ? r.state.tabs.map((x) => x.url).filter((u) => u.startsWith("https://cold.test/")) : [];
      return urls.length === 2 ? urls : null;
    },
    { what: "both handed-over URLs as tabs", timeout: 30000 },
  );
  assert.deepEqual(urls, ["https://cold.test/one", "https://cold.test/two?x=1"]);
});
