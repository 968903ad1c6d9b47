// The undecorated window's resize borders under a real window manager, dragged with the real
// pointer: the corner takes the window with it, the minimum size holds, and a maximized window
// has no borders (the press reaches the interface).
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor, windowId } from "./lib/kiv.mjs";
import { geometry, xdotool } from "./lib/input.mjs";

const size = (kiv, width, height) =>
  waitFor(
    async () => {
      const w = await kiv.window();
      return w.width === width && w.height === height ? w : null;
    },
    { what: `a window of ${width} x ${height}`, timeout: 60000 },
  );

// A press on the bottom-right corner's last pixels, then the pointer moves by dx, dy in steps.
async function dragCorner(id, dx, dy) {
  const g = await geometry(id);
  const x = g.X + g.WIDTH - 2;
  const y = g.Y + g.HEIGHT - 2;
  await xdotool("mousemove", x, y);
  await xdotool("mousedown", 1);
  for (let i = 1; i <= 10; i++) await xdotool("mousemove", x + Math.round((dx * i) / 10), y + Math.round((dy * i) / 10));
  await xdotool("mouseup", 1);
}

test("the window's corner resizes it with the pointer, down to its minimum; a maximized window has no border", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  const id = await windowId(kiv.proc.pid);
  await size(kiv, 1280, 820);

  await dragCorner(id, 100, 80);
  await size(kiv, 1380, 900);
  const grown = await geometry(id);
  assert.deepEqual([grown.WIDTH, grown.HEIGHT], [1380, 900]);

  await dragCorner(id, -700, -500);
  await size(kiv, 900, 600);

  assert.deepEqual(await kiv.invoke("win_toggle_maximize"), { ok: true, value: null });
  const maximized = await waitFor(async () => {
    const w = await kiv.window();
    return w.maximized && w.width > 900 ? w : null;
  }, { what: "maximized", timeout: 60000 });
  await kiv.eval(`window.__presses = [];
    document.addEventListener("mousedown", (e) => window.__presses.push([e.clientX, e.clientY]), true);
    return true;`);
  await dragCorner(id, -100, -80);
  await waitFor(() => kiv.eval("return window.__presses.length === 1"), { what: "the press in the interface", timeout: 60000 });
  const after = await kiv.window();
  assert.deepEqual([after.maximized, after.width, after.height], [true, maximized.width, maximized.height]);
});
