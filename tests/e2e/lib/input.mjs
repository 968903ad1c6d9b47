// Real pointer and keyboard input (xdotool) on the window main, and where the interface's
// elements stand in it (CSS pixels of the interface are the window's logical pixels).
import { execFileAsync, waitFor } from "./kiv.mjs";

export const xdotool = (...args) => execFileAsync("xdotool", args.map(String));

// The X window of the window main (1280 x 820 when the program starts).
export async function mainWindow(pid) {
  return waitFor(
    async () => {
      const { stdout } = await xdotool("search", "--onlyvisible", "--pid", pid);
      for (const id of stdout.trim().split("\n").filter(Boolean)) {
        const g = (await xdotool("getwindowgeometry", "--shell", id)).stdout;
        const v = Object.fromEntries(g.trim().split("\n").map((l) => l.split("=")));
        if (+v.WIDTH === 1280 && +v.HEIGHT === 820) return id;
      }
      return null;
    },
    { what: "the window main on the X server" },
  );
}

// The rectangle of the first element matching selector once it is laid out, or null.
export function boxOf(kiv, selector) {
  return kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;`);
}

export async function waitForBox(kiv, selector) {
  return waitFor(() => boxOf(kiv, selector), { what: `the element ${selector}` });
}

export const centreOf = (b) => ({ x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) });

// A press and release of a mouse button (1 left, 3 right) at a point of the window.
export async function clickAt(win, x, y, button = 1) {
  await xdotool("mousemove", "--window", win, x, y);
  await xdotool("click", button);
}

export async function clickOn(kiv, win, selector, button = 1) {
  const { x, y } = centreOf(await waitForSteadyBox(kiv, selector));
  await clickAt(win, x, y, button);
}

// The page web view standing in the page area (not parked) and visible.
export async function pageShown(kiv, label) {
  const v = (await kiv.webviews()).find((w) => w.label === label);
  return !!v && v.visible && v.rect.x > 0 && v.rect.y > 0;
}

// The rectangle once it has stopped moving (rows glide to a new place when the order changes):
// the same across two of the interface's frames.
export async function waitForSteadyBox(kiv, selector) {
  return waitFor(
    () =>
      kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
        if (!e) return null;
        const box = () => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; };
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        const before = box();
        await frame();
        await frame();
        const after = box();
        return after.width > 0 && JSON.stringify(before) === JSON.stringify(after) ? after : null;`),
    { what: `the element ${selector} to stand still`, timeout: 30000 },
  );
}
