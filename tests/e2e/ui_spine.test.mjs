import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor, windowId, execFileAsync, e2eBinary, sleep } from "./lib/kiv.mjs";

const xdo = (...args) => execFileAsync("xdotool", args.map(String));

// Real input goes to whichever window is on top, and a resized page lays out a moment after the
// window: raise the window and wait until the page has taken its size.
async function settled(kiv, id) {
  await xdo("windowactivate", "--sync", id).catch(() => {});
  return waitFor(async () => {
    const w = await kiv.window();
    const inner = await kiv.eval("return [window.innerWidth, window.innerHeight]");
    return inner[0] === w.width && inner[1] === w.height;
  }, { what: "the page to take the window's size" });
}

// A real click at the centre of an interface element.
async function click(kiv, id, selector) {
  await settled(kiv, id);
  const p = await kiv.eval(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  await xdo("mousemove", "--window", id, p.x, p.y);
  await sleep(100);
  await xdo("click", 1);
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

test("the window buttons minimize, maximize and restore, and close", async (t) => {
  const { kiv } = await started(t);
  const id = await windowId(kiv.proc.pid);

  await click(kiv, id, 'button[aria-label="Maximize"]');
  await waitFor(async () => (await kiv.window()).maximized, { what: "maximized" });
  await click(kiv, id, 'button[aria-label="Maximize"]');
  await waitFor(async () => !(await kiv.window()).maximized, { what: "restored" });

  await click(kiv, id, 'button[aria-label="Minimize"]');
  await waitFor(async () => (await kiv.window()).minimized, { what: "minimized" });
  await xdo("windowactivate", "--sync", id).catch(() => xdo("windowmap", id));
  await waitFor(async () => !(await kiv.window()).minimized, { what: "shown again" });

  await click(kiv, id, 'button[aria-label="Close"]');
  const exit = await Promise.race([kiv.exited, sleep(10000).then(() => "still running")]);
  assert.notEqual(exit, "still running");
});

// Addresses on the loopback discard port: tab pages may load them, and nothing answers.
test("a start-up URL and a second start's URL each become the active tab of the kiv-state record", async (t) => {
  const { session, kiv } = await started(t, { args: ["http://127.0.0.1:9/start"] });
  await waitFor(async () => (await activeTabUrl(kiv)) === "http://127.0.0.1:9/start", {
    what: "the start-up tab",
  });

  const second = await execFileAsync(e2eBinary, ["--", "http://127.0.0.1:9/second?q=1"], {
    env: session.env,
    timeout: 20000,
  }).catch((e) => e);
  assert.equal(second.code ?? 0, 0, `second start: ${second.stderr}`);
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
