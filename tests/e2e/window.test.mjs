import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor, windowId, sleep } from "./lib/kiv.mjs";
import { geometry, xdotool } from "./lib/input.mjs";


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
  await sleep(150);
  for (let i = 1; i <= 10; i++) {
    await xdotool("mousemove", "--window", id, title.x + i * 12, title.y + i * 8);
    await sleep(30);
  }
  await xdotool("mouseup", 1);
  const moved = await waitFor(async () => {
    const g = await geometry(id);
    return g.X !== before.X || g.Y !== before.Y ? g : null;
  }, { what: "the window to move", timeout: 5000 });
  assert.ok(moved);

  // A double click there maximizes; another restores.
  await xdotool("mousemove", "--window", id, title.x, title.y);
  await xdotool("click", "--repeat", 2, "--delay", 80, 1);
  await waitFor(async () => (await kiv.window()).maximized, { what: "maximized by double click" });
  await sleep(300);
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
  await sleep(500);
  const w = await kiv.window();
  assert.ok(w.width >= 900 && w.height >= 600, JSON.stringify(w));
});
