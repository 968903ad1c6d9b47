// Real pointer and keyboard input (xdotool) on the program's window, at elements of the
// interface or of a tab's page, and readers of the interface's stored tab state. A test that
// uses it needs a display and a window manager of its own.
import { execFileAsync, waitFor, windows } from "./kiv.mjs";

export const xdotool = (...args) => execFileAsync("xdotool", args.map(String));

// How long a wait for what real input brings about may take: a loaded machine's program takes
// seconds to answer a press (the first of its life most of all) and to draw what follows.
export const INPUT_WAIT = 60000;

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

// A press and release of a mouse button (1 left, 3 right) at a point of the window.
export async function clickAt(win, { x, y }, button = 1) {
  await xdotool("mousemove", "--window", win, x, y);
  await xdotool("click", button);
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
    { what: `${url} as the active tab`, timeout: INPUT_WAIT },
  );
}

// An X window's place and size on the screen.
export async function geometry(id) {
  const { stdout } = await xdotool("getwindowgeometry", "--shell", id);
  return Object.fromEntries(stdout.trim().split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
}

// The window main (1280 x 820) among the program's X windows.
export async function mainWindow(pid) {
  return waitFor(
    async () => {
      for (const id of await windows(["--onlyvisible", "--pid", String(pid)])) {
        const g = await geometry(id);
        if (g.WIDTH === 1280 && g.HEIGHT === 820) return id;
      }
      return null;
    },
    { what: "the window main on the X server" },
  );
}

// The centre of the interface element that the expression gives (null while there is none), in
// window coordinates. Input, and the drawing that follows it, come slowly to a loaded machine,
// so the wait is a long one.
export function centreOf(kiv, expression, what = expression) {
  return waitFor(
    () =>
      kiv.eval(`const e = (() => ${expression})();
        if (!e) return null;
        const r = e.getBoundingClientRect();
        return r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`),
    { what, timeout: INPUT_WAIT },
  );
}

export const bySelector = (selector) => `document.querySelector(${JSON.stringify(selector)})`;

// The element (a button unless `within` says otherwise) whose text is exactly `text`.
export const byText = (text, within = "button") =>
  `[...document.querySelectorAll(${JSON.stringify(within)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)})`;

// A click on the interface element that the expression gives, with the window in front.
export async function clickOn(kiv, win, expression, what) {
  const at = await centreOf(kiv, expression, what);
  await xdotool("windowactivate", "--sync", win).catch(() => {});
  await clickAt(win, at);
}

// A key combination as a person presses it: modifiers down, the key down and up, modifiers up.
export async function press(combination) {
  const keys = combination.split("+");
  const args = [];
  for (const k of keys) args.push("keydown", k);
  for (const k of keys.slice().reverse()) args.push("keyup", k);
  await xdotool(...args);
}

// The window main, made the active window.
export async function activeMainWindow(pid) {
  const win = await mainWindow(pid);
  await xdotool("windowactivate", "--sync", win);
  return win;
}

export const typeText = (text) => xdotool("type", "--delay", 30, text);

// The rectangle of an interface element in window coordinates (CSS pixels are logical pixels).
export async function rectOf(kiv, selector) {
  return waitFor(() => rectNow(kiv, selector), { what: `the element ${selector}`, timeout: INPUT_WAIT });
}

// The same without waiting: null while there is no such element, or while it has no size.
export function rectNow(kiv, selector) {
  return kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 ? { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) } : null;`);
}

// The rectangle once it has stopped moving (rows glide to a new place when the order changes,
// menus and panels slide in): the same across two of the interface's frames.
export async function steadyRectOf(kiv, selector) {
  return waitFor(
    () =>
      kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
        if (!e) return null;
        const rect = () => { const r = e.getBoundingClientRect(); return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) }; };
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        const before = rect();
        await frame();
        await frame();
        const after = rect();
        return after.width > 0 && JSON.stringify(before) === JSON.stringify(after) ? after : null;`),
    { what: `the element ${selector} to stand still`, timeout: INPUT_WAIT },
  );
}

// The middle of a rectangle.
export const middle = (r) => ({ x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) });

// A click with the given button on an interface element once it stands still.
export async function clickStill(kiv, win, selector, button = 1) {
  await clickAt(win, middle(await steadyRectOf(kiv, selector)), button);
}

// The page web view standing in the page area (not parked) and visible.
export async function pageShown(kiv, label) {
  const v = (await kiv.webviews()).find((w) => w.label === label);
  return !!v && v.visible && v.rect.x > 0 && v.rect.y > 0;
}
