// Real input for the end-to-end tests: the program's window on the X server, and key presses and
// clicks made by xdotool, as a user's keyboard and mouse make them.
import { execFileAsync, waitFor } from "./kiv.mjs";

export const xdotool = (...args) => execFileAsync("xdotool", args.map(String));

// The window main (1280 x 820) of a process on the X server.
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

// The window main, made the active window.
export async function activeMainWindow(pid) {
  const win = await mainWindow(pid);
  await xdotool("windowactivate", "--sync", win);
  return win;
}

// A combination as a person presses it: modifiers down, the key down and up, modifiers up in
// reverse ("ctrl+shift+Tab").
export async function press(combination) {
  const keys = combination.split("+");
  const args = [];
  for (const key of keys) args.push("keydown", key);
  for (const key of [...keys].reverse()) args.push("keyup", key);
  await xdotool(...args);
}

export const typeText = (text) => xdotool("type", "--delay", 30, text);

export const clickAt = async (win, x, y) => {
  await xdotool("mousemove", "--window", win, x, y);
  await xdotool("click", 1);
};

// The rectangle of an interface element in window coordinates (CSS pixels are logical pixels).
export async function rectOf(kiv, selector) {
  return waitFor(
    () =>
      kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
        if (!e) return null;
        const r = e.getBoundingClientRect();
        return r.width > 0 ? { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) } : null;`),
    { what: `the element ${selector}` },
  );
}
