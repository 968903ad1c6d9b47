// Real pointer input (xdotool) on the program's window main.
import { execFileAsync, waitFor } from "./kiv.mjs";

const xdotool = (...args) => execFileAsync("xdotool", args.map(String));

// The X window of the window main.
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

// The centre of an element of a web view, in that web view's own coordinates.
export async function centreOf(kiv, selector, webview = "main") {
  return waitFor(
    () =>
      kiv.eval(
        `const e = document.querySelector(${JSON.stringify(selector)});
        if (!e) return null;
        const r = e.getBoundingClientRect();
        return r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`,
        webview,
      ),
    { what: `the element ${selector} in ${webview}` },
  );
}

// A press and release of the first button at x, y of the window main.
export async function clickAt(win, x, y) {
  await xdotool("windowactivate", "--sync", win).catch(() => {});
  await xdotool("mousemove", "--window", win, x, y);
  await xdotool("click", 1);
}

// A click on an element of the interface, or of a child web view placed in the window.
export async function clickElement(kiv, win, selector, webview = "main") {
  const at = await centreOf(kiv, selector, webview);
  let dx = 0;
  let dy = 0;
  if (webview !== "main") {
    const view = (await kiv.webviews()).find((v) => v.label === webview);
    dx = view.rect.x;
    dy = view.rect.y;
  }
  await clickAt(win, at.x + dx, at.y + dy);
}
