import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileAsync, makeSession, pointerClick, startKiv, runKiv, waitFor, windowId, sleep } from "./lib/kiv.mjs";

const pressButton = (kiv, label) => pointerClick(kiv, `button[aria-label="${label}"]`);

const tabState = (kiv) => kiv.eval(`return JSON.parse(localStorage.getItem("kiv-state") || "null");`);

async function activeTabUrl(kiv) {
  const rec = await tabState(kiv);
  if (!rec) return null;
  return rec.state.tabs.find((t) => t.id === rec.state.activeId)?.url ?? null;
}

async function started(t, options) {
  const session = await makeSession();
  const kiv = await startKiv(session, options);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  await waitFor(() => kiv.eval("return !!document.querySelector('[data-kiv-drag-region]')"), {
    what: "the title bar",
  });
  // The window manager drops a maximize request for a window it doesn't manage yet; a window it
  // has mapped is one it manages.
  await windowId(kiv.proc.pid);
  return { session, kiv };
}

test("the window buttons maximize and restore, minimize, and close", async (t) => {
  const { kiv } = await started(t);

  await pressButton(kiv, "Maximize");
  // Maximized, and the interface laid out at the new size, so its buttons stand where they stay.
  await waitFor(async () => {
    const w = await kiv.window();
    return w.maximized && w.width === (await kiv.eval("return innerWidth"));
  }, { what: "maximized" });
  await pressButton(kiv, "Maximize");
  await waitFor(async () => {
    const w = await kiv.window();
    return !w.maximized && w.width === 1280 && w.height === 820 && (await kiv.eval("return innerWidth")) === 1280;
  }, { what: "restored" });

  const win = await windowId(kiv.proc.pid);
  await pressButton(kiv, "Minimize");
  await waitFor(async () => (await kiv.window()).minimized, { what: "minimized" });
  // Back from the taskbar, as the window manager brings it.
  await execFileAsync("xdotool", ["windowactivate", win]);
  await waitFor(async () => !(await kiv.window()).minimized, { what: "restored from minimized" });

  await pressButton(kiv, "Close");
  const exit = await Promise.race([kiv.exited, sleep(10000).then(() => "still running")]);
  assert.deepEqual(exit, { code: 0, signal: null });
});

// Addresses on the loopback discard port: tab pages may load them, and nothing answers.
test("a start-up URL and a second start's URL each become the active tab of the kiv-state record", async (t) => {
  const { session, kiv } = await started(t, { args: ["http://127.0.0.1:9/start"] });
  await waitFor(async () => (await activeTabUrl(kiv)) === "http://127.0.0.1:9/start", {
    what: "the start-up tab",
  });

  const second = await runKiv(session, ["--", "http://127.0.0.1:9/second?q=1"]);
  assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, `second start: ${second.stderr}`);
  await waitFor(async () => (await activeTabUrl(kiv)) === "http://127.0.0.1:9/second?q=1", {
    what: "the handed-over tab",
  });

  // The interface opens any letter case of the two web schemes and nothing else.
  await kiv.eval(`await window.__kivIpc.emit("kiv-open-url", "ftp://127.0.0.1:9/third");
    await window.__kivIpc.emit("kiv-open-url", "HTTP://127.0.0.1:9/Fourth"); return true;`);
  await waitFor(async () => (await activeTabUrl(kiv)) === "HTTP://127.0.0.1:9/Fourth", {
    what: "the tab of an upper-case address",
  });

  const rec = await tabState(kiv);
  assert.equal(rec.version, 0);
  assert.deepEqual(
    rec.state.tabs.map((tab) => tab.url),
    ["kiv://newtab", "http://127.0.0.1:9/start", "http://127.0.0.1:9/second?q=1", "HTTP://127.0.0.1:9/Fourth"],
  );
});
