import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor, windowId, execFileAsync, e2eBinary, sleep } from "./lib/kiv.mjs";

const xdo = (...args) => execFileAsync("xdotool", args.map(String));

async function geometry(id) {
  const { stdout } = await xdo("getwindowgeometry", "--shell", id);
  const g = Object.fromEntries(stdout.trim().split("\n").map((l) => l.split("=")));
  return { x: Number(g.X), y: Number(g.Y), width: Number(g.WIDTH), height: Number(g.HEIGHT) };
}

// The window manager and the page settle a moment after a move or a resize: wait until the window
// keeps its place and the page has taken the window's size.
async function settled(kiv, id) {
  // Real input goes to whichever window is on top; other tests' windows share the display.
  await xdo("windowactivate", "--sync", id).catch(() => {});
  await sleep(300);
  let last = null;
  return waitFor(async () => {
    const g = await geometry(id);
    const w = await kiv.window();
    const inner = await kiv.eval("return [window.innerWidth, window.innerHeight]");
    const same = last && JSON.stringify(last) === JSON.stringify(g);
    last = g;
    return same && inner[0] === w.width && inner[1] === w.height ? g : null;
  }, { interval: 200, what: "the window to settle" });
}

// The screen point at the centre of an interface element (or at an offset inside it).
async function screenPoint(kiv, id, selector, dx = null) {
  const r = await kiv.eval(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };`);
  const g = await geometry(id);
  return { x: Math.round(g.x + r.x + (dx ?? r.width / 2)), y: Math.round(g.y + r.y + r.height / 2) };
}

async function press(kiv, id, selector, { dx = null, repeat = 1 } = {}) {
  await settled(kiv, id);
  const p = await screenPoint(kiv, id, selector, dx);
  await xdo("mousemove", "--sync", p.x, p.y);
  await xdo("click", "--repeat", repeat, "--delay", 80, 1);
}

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
    // Web processes can still be writing their caches for a moment after the program has gone.
    for (let i = 0; ; i++) {
      try {
        await session.close();
        break;
      } catch (e) {
        if (i === 20) throw e;
        await sleep(250);
      }
    }
  });
  await waitFor(() => kiv.eval("return !!document.querySelector('[data-kiv-drag-region]')"), {
    what: "the title bar",
  });
  return { session, kiv };
}

test("a press on the title bar drags the window", async (t) => {
  const { kiv } = await started(t);
  const id = await windowId(kiv.proc.pid);
  await xdo("windowmove", "--sync", id, 40, 40);
  const before = await settled(kiv, id);
  const start = await screenPoint(kiv, id, "[data-kiv-drag-region]", 200);
  await xdo("mousemove", "--sync", start.x, start.y);
  await xdo("mousedown", 1);
  // The move starts once the shell has answered the press.
  await sleep(300);
  for (let i = 1; i <= 10; i++) {
    await xdo("mousemove", start.x + i * 12, start.y + i * 8);
    await sleep(30);
  }
  await xdo("mouseup", 1);
  await waitFor(async () => {
    const g = await geometry(id);
    return g.x !== before.x || g.y !== before.y;
  }, { what: "the window to move" });
  const moved = await settled(kiv, id);
  assert.ok(Math.abs(moved.x - before.x - 120) <= 30, `moved from ${before.x} to ${moved.x}`);
  assert.ok(Math.abs(moved.y - before.y - 80) <= 30, `moved from ${before.y} to ${moved.y}`);
  assert.equal((await kiv.window()).maximized, false);
});

// The shell starts the window move on the first press of a double click; under openbox the window
// manager's move grab then sometimes swallows the second press, so the double click is lost.
test("a double click on the title bar maximizes and restores the window", {
  todo: "the shell's drag region starts moving on the first press of a double click",
}, async (t) => {
  const { kiv } = await started(t);
  const id = await windowId(kiv.proc.pid);
  await press(kiv, id, "[data-kiv-drag-region]", { dx: 200, repeat: 2 });
  await waitFor(async () => (await kiv.window()).maximized, { what: "maximized" });
  await press(kiv, id, "[data-kiv-drag-region]", { dx: 200, repeat: 2 });
  await waitFor(async () => !(await kiv.window()).maximized, { what: "restored" });
});

test("the window buttons minimize, maximize and restore, and close", async (t) => {
  const { kiv } = await started(t);
  const id = await windowId(kiv.proc.pid);

  await press(kiv, id, 'button[aria-label="Maximize"]');
  await waitFor(async () => (await kiv.window()).maximized, { what: "maximized" });
  await press(kiv, id, 'button[aria-label="Maximize"]');
  await waitFor(async () => !(await kiv.window()).maximized, { what: "restored" });

  await press(kiv, id, 'button[aria-label="Minimize"]');
  await waitFor(async () => (await kiv.window()).minimized, { what: "minimized" });
  await xdo("windowactivate", "--sync", id).catch(() => xdo("windowmap", id));
  await waitFor(async () => !(await kiv.window()).minimized, { what: "shown again" });

  // A press on a button is the button's own: the window neither moves nor maximizes.
  assert.equal((await kiv.window()).maximized, false);

  await press(kiv, id, 'button[aria-label="Close"]');
  const exit = await Promise.race([kiv.exited, sleep(10000).then(() => "still running")]);
  assert.notEqual(exit, "still running");
});

test("a start-up URL and a second start's URL each become the active tab of the kiv-state record", async (t) => {
  const { session, kiv } = await started(t, { args: ["https://start.test/a"] });
  await waitFor(async () => (await activeTabUrl(kiv)) === "https://start.test/a", {
    what: "the start-up tab",
  });

  const second = await execFileAsync(e2eBinary, ["--", "https://second.test/b?q=1"], {
    env: session.env,
    timeout: 20000,
  }).catch((e) => e);
  assert.equal(second.code ?? 0, 0, `second start: ${second.stderr}`);
  await waitFor(async () => (await activeTabUrl(kiv)) === "https://second.test/b?q=1", {
    what: "the handed-over tab",
  });

  // The interface opens any letter case of the two web schemes and nothing else.
  await kiv.eval(`await window.__kivIpc.emit("kiv-open-url", "ftp://third.test/");
    await window.__kivIpc.emit("kiv-open-url", "HTTPS://Fourth.test/"); return true;`);
  await waitFor(async () => (await activeTabUrl(kiv)) === "HTTPS://Fourth.test/", {
    what: "the tab of an upper-case address",
  });

  const rec = await tabState(kiv);
  assert.equal(rec.version, 0);
  assert.deepEqual(
    rec.state.tabs.map((tab) => tab.url),
    ["kiv://newtab", "https://start.test/a", "https://second.test/b?q=1", "HTTPS://Fourth.test/"],
  );
});
