// The real pointer and keyboard (xdotool) on the program's window, for tests that drive the
// interface as a user does. Such a test needs a display and a window manager of its own.
import { execFileAsync, waitFor } from "./kiv.mjs";

export const xdotool = (...args) => execFileAsync("xdotool", args.map(String));

// The window main (1280 x 820) among the program's X windows.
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

// The centre of the interface element that the expression gives (null while there is none), in
// window coordinates: CSS pixels are the window's logical pixels. Input and the drawing that
// follows it come slowly to a loaded machine, so the wait is a long one.
export async function centreOf(kiv, expression, what = expression) {
  return waitFor(
    () =>
      kiv.eval(`const e = (() => ${expression})();
        if (!e) return null;
        const r = e.getBoundingClientRect();
        return r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`),
    { what, timeout: 60000 },
  );
}

export const bySelector = (selector) => `document.querySelector(${JSON.stringify(selector)})`;

// The innermost button (or the element matching `within`) whose text is exactly `text`.
export const byText = (text, within = "button") =>
  `[...document.querySelectorAll(${JSON.stringify(within)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)})`;

export async function clickAt(win, { x, y }) {
  await xdotool("windowactivate", "--sync", win).catch(() => {});
  await xdotool("mousemove", "--window", win, x, y);
  await xdotool("click", 1);
}

export async function click(kiv, win, expression, what) {
  await clickAt(win, await centreOf(kiv, expression, what));
}

// A key combination as a person presses it: modifiers down, the key down and up, modifiers up.
export async function press(combination) {
  const keys = combination.split("+");
  const args = [];
  for (const k of keys) args.push("keydown", k);
  for (const k of keys.slice().reverse()) args.push("keyup", k);
  await xdotool(...args);
}
