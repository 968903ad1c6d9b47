import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, sleep, startKiv, waitFor, windowId } from "./lib/kiv.mjs";
import { geometry, xdotool } from "./lib/input.mjs";

// GTK's double-click time where no desktop setting changes it, as under the test's display.
const DOUBLE_CLICK_MS = 400;

test("window buttons and the title bar's drag region", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  const id = await windowId(kiv.proc.pid);
  await waitFor(() => kiv.eval("return !!document.querySelector('[data-kiv-drag-region]')"), {
    what: "the title bar",
  });

  // Pressing in the drag region and moving moves the window.
  const before = await geometry(id);
  const title = await kiv.eval(`const r = document.querySelector('[data-kiv-drag-region]').getBoundingClientRect();
    return { x: Math.round(r.left + 60), y: Math.round(r.top + r.height / 2) };`);
  await xdotool("mousemove", "--window", id, title.x, title.y);
  await kiv.eval(`window.__pressed = false;
    document.addEventListener("mousedown", () => { window.__pressed = true; }, true);
    return true;`);
  await xdotool("mousedown", 1);
  // The interface asks for the move on the press; a loaded machine's page can take a while
  // to see it, and a person holds the button that long anyway.
  await waitFor(() => kiv.eval("return window.__pressed"), { what: "the page to see the press" });
  // The window manager takes the move over once the program has asked it to; until then a step
  // of the pointer moves nothing, so the pointer goes on a step at a time until the window follows.
  let step = 0;
  const moved = await waitFor(async () => {
    step++;
    await xdotool("mousemove", "--window", id, title.x + step * 12, title.y + step * 8);
    const g = await geometry(id);
    return g.X !== before.X || g.Y !== before.Y ? g : null;
  }, { what: "the window to follow the pointer", interval: 30 });
  await xdotool("mouseup", 1);
  assert.ok(moved);

  // A double click there maximizes; another restores.
  await xdotool("mousemove", "--window", id, title.x, title.y);
  await xdotool("click", "--repeat", 2, "--delay", 80, 1);
  const firstPair = Date.now();
  await waitFor(async () => (await kiv.window()).maximized, { what: "maximized by double click" });
  await waitFor(async () => {
    const w = await kiv.window();
    return w.width > 1280 && (await kiv.eval("return window.innerWidth")) === w.width;
  }, { what: "the interface laid out maximized" });
  // Presses at one spot within the double-click time count on (a third, a fourth): the second
  // pair starts a count of its own only once that time has run out since the first.
  const left = DOUBLE_CLICK_MS - (Date.now() - firstPair);
  if (left > 0) await sleep(left);
  // The maximized window stands elsewhere on the screen; the pointer goes back to the title bar.
  await xdotool("mousemove", "--window", id, title.x, title.y);
  await xdotool("click", "--repeat", 2, "--delay", 80, 1);
  await waitFor(async () => !(await kiv.window()).maximized, { what: "restored by double click" });

  assert.deepEqual(await kiv.invoke("win_toggle_maximize"), { ok: true, value: null });
  await waitFor(async () => (await kiv.window()).maximized, { what: "maximized" });
  assert.deepEqual(await kiv.invoke("win_toggle_maximize"), { ok: true, value: null });
  const restored = await waitFor(async () => {
    const w = await kiv.window();
    return !w.maximized && w.width === 1280 && w.height === 820 ? w : null;
  }, { what: "restored to 1280 x 820" });
  assert.ok(restored);

  assert.deepEqual(await kiv.invoke("win_minimize"), { ok: true, value: null });
  await waitFor(async () => (await kiv.window()).minimized, { what: "minimized" });

  // The close button's command is a real close request: the program ends cleanly and the
  // close handler has run (it stops the tunnel, which logs nothing of its own).
  kiv.invoke("win_close").catch(() => {});
  const exit = await kiv.exited;
  assert.equal(exit.code, 0);
  assert.equal(kiv.stdout, "");
});

test("the window keeps its minimum size", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  const id = await windowId(kiv.proc.pid);
  await xdotool("windowsize", id, 400, 300);
  // The window manager answers the request with the nearest size the window allows.
  const w = await waitFor(async () => {
    const now = await kiv.window();
    return now.width !== 1280 || now.height !== 820 ? now : null;
  }, { what: "the window to answer the resize" });
  assert.ok(w.width >= 900 && w.height >= 600, JSON.stringify(w));
});
