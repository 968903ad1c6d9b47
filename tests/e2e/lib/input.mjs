// Real pointer input (xdotool) on the program's window, at elements of the interface or of a
// tab's page, and readers of the interface's stored tab state.
import { execFileAsync, waitFor } from "./kiv.mjs";

export const xdotool = (...args) => execFileAsync("xdotool", args.map(String));

// The centre of an element of a web view's document, in that view's CSS pixels.
function centreIn(kiv, webview, selector) {
  return waitFor(
    () =>
      kiv.eval(
        `const e = document.querySelector(${JSON.stringify(selector)});
         if (!e) return null;
         const r = e.getBoundingClientRect();
         return r.width > 0 && r.height > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`,
        webview,
      ),
    { what: `the element ${selector} in ${webview}` },
  );
}

// Window coordinates of an element: a tab's web view stands at its rectangle in the window.
export async function pointAt(kiv, selector, webview = "main") {
  const at = await centreIn(kiv, webview, selector);
  if (webview === "main") return at;
  const view = (await kiv.webviews()).find((v) => v.label === webview);
  if (!view || !view.rect) throw new Error(`no placed web view ${webview}`);
  return { x: Math.round(view.rect.x) + at.x, y: Math.round(view.rect.y) + at.y };
}

export async function clickAt(win, { x, y }) {
  await xdotool("mousemove", "--window", win, x, y);
  await xdotool("click", 1);
}

export async function click(kiv, win, selector, webview = "main") {
  await clickAt(win, await pointAt(kiv, selector, webview));
}

// The interface's tab record as it last wrote it.
export async function tabState(kiv) {
  const r = await kiv.eval(`return JSON.parse(localStorage.getItem("kiv-state") || "null");`);
  return r ? r.state : null;
}

// The tab at url once it is the active one.
export function activeTabAt(kiv, url) {
  return waitFor(
    async () => {
      const s = await tabState(kiv);
      const tab = s?.tabs.find((x) => x.url === url);
      return tab && s.activeId === tab.id ? tab : null;
    },
    { what: `${url} as the active tab`, timeout: 60000 },
  );
}

// An X window's place and size on the screen.
export async function geometry(id) {
  const { stdout } = await xdotool("getwindowgeometry", "--shell", id);
  return Object.fromEntries(stdout.trim().split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
}

