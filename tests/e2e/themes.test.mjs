// The themes in the real program: a stored light theme is light from the very first frame, its
// window buttons can be seen, web pages are asked for their dark style under the dark themes and
// for their light one under the light theme, switched by the user's own clicks, and a glass page's
// text can be read in each.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import path from "node:path";
import { NotYet, execFileAsync, makeSession, onboardingDoneScript, screenshot, startKiv, waitFor } from "./lib/kiv.mjs";
import { INPUT_WAIT, bySelector, clickAt, clickOn, mainWindow, pageShown, press } from "./lib/input.mjs";
import { startWithTabs, storedTab } from "./lib/state.mjs";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
// Frames come slowly on a loaded machine with software rendering.
const PAINTED = 90000;

// Laid down before the interface's script runs: the stored light theme, and a watch on every
// animation frame until the interface's shell exists, which notes the look that frame is about
// to paint. Nothing of the shell can reach the screen before the first frame that has it.
const firstFrameWatch = `${onboardingDoneScript}
localStorage.setItem("kiv-theme", JSON.stringify({ state: { theme: "light" }, version: 0 }));
(function watch() {
  requestAnimationFrame(() => {
    const shell = document.querySelector(".app-shell");
    if (!shell) return watch();
    window.__firstFrame = {
      theme: document.documentElement.getAttribute("data-theme"),
      background: getComputedStyle(shell).backgroundColor,
    };
  });
})();`;

async function startLight(t) {
  const session = await makeSession();
  t.after(() => session.close());
  const kiv = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: firstFrameWatch } });
  t.after(() => kiv.stop());
  return { session, kiv };
}

test("a stored light theme is light from the first frame", async (t) => {
  const { kiv } = await startLight(t);
  const first = await waitFor(() => kiv.eval("return window.__firstFrame ?? null"), { what: "the first frame", timeout: PAINTED });
  assert.deepEqual(first, { theme: "light", background: "rgb(243, 237, 224)" });
});

test("the light theme's window buttons are drawn in its text colour", async (t) => {
  const { session, kiv } = await startLight(t);
  await waitFor(() => kiv.eval(`return document.documentElement.dataset.theme === "light"`), { what: "the light theme" });
  const buttons = await kiv.eval(`return ["Minimize", "Maximize", "Close"].map((l) =>
    getComputedStyle(document.querySelector('button[aria-label="' + l + '"]')).color)`);
  assert.deepEqual(buttons, ["rgb(31, 28, 24)", "rgb(31, 28, 24)", "rgb(31, 28, 24)"]);
  // On screen: the minimize button's icon is dark ink on the light title bar.
  const box = await kiv.eval(`const r = document.querySelector('button[aria-label="Minimize"]').getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);
  await waitFor(
    async () => {
      const shot = await screenshot(kiv.proc.pid, path.join(session.root, "light.png"));
      const crop = `${box.width}x${box.height}+${box.x}+${box.y}`;
      const { stdout } = await execFileAsync("convert", [shot, "-crop", crop, "+repage", "-colorspace", "gray", "-format", "%[fx:minima]", "info:"]);
      return Number(stdout.trim()) < 0.35;
    },
    { what: "dark ink in the minimize button", timeout: PAINTED },
  );
});

// The program started on one page from a loopback server, once that page stands in the page area.
async function startOnPage(t, html) {
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(html);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const session = await makeSession();
  t.after(() => session.close());
  const kiv = await startKiv(session, { args: [url] });
  t.after(() => kiv.stop());
  const page = await waitFor(
    async () => (await kiv.webviews()).find((v) => UUID.test(v.label) && v.uri.startsWith(url) && v.rect && v.rect.x > 0),
    { what: "the page in the page area", timeout: 30000 },
  );
  return { session, kiv, url, page };
}

test("pages hear the interface's colour scheme: dark under the dark theme, light once the user picks the light one", async (t) => {
  const { kiv, url, page } = await startOnPage(
    t,
    `<!doctype html><title>scheme</title>
      <style>:root { color-scheme: light dark } body { background: #fff; color: #111 }
      @media (prefers-color-scheme: dark) { body { background: #111; color: #eee } }</style>
      <body>a page with a dark style</body>`,
  );
  const loaded = `document.readyState === "complete" && location.href === ${JSON.stringify(url)}`;
  const dark = () => kiv.eval(`return ${loaded} ? matchMedia("(prefers-color-scheme: dark)").matches : null`, page.label);
  await waitFor(async () => (await dark()) === true, { what: "the page to be told the dark scheme" });
  assert.equal(await kiv.eval("return getComputedStyle(document.body).color", page.label), "rgb(238, 238, 238)");

  const win = await mainWindow(kiv.proc.pid);
  await clickOn(kiv, win, bySelector('button[aria-label="Settings"]'), "the sidebar's settings button");
  await clickOn(kiv, win, bySelector('[data-testid="theme-card-light"]'), "the light theme card");
  await waitFor(() => kiv.eval(`return document.documentElement.dataset.theme === "light"`), {
    what: "the light theme",
    timeout: PAINTED,
  });
  await waitFor(async () => (await dark()) === false, { what: "the page to be told the light scheme" });
  assert.equal(await kiv.eval("return getComputedStyle(document.body).color", page.label), "rgb(17, 17, 17)");
});

test("under glass a page with dark text and no dark style of its own is drawn as its author drew it", async (t) => {
  const { session, kiv, page } = await startOnPage(
    t,
    `<!doctype html><title>plain</title><body style="color:#222;font:20px sans-serif">dark text, no background</body>`,
  );
  // A glass tab's web view is see-through, or dark under the dark theme where the engine doesn't
  // composite: the white the page stands on is its own.
  const { x, y, width, height } = page.rect;
  await waitFor(
    async () => {
      const shot = await screenshot(kiv.proc.pid, path.join(session.root, "glass-page.png"));
      const crop = `${width - 40}x${height - 80}+${x + 20}+${y + 60}`;
      const { stdout } = await execFileAsync("convert", [shot, "-crop", crop, "+repage", "-format", "%k %[pixel:p{0,0}]", "info:"]);
      return stdout.trim() === "1 srgb(255,255,255)";
    },
    { what: "the page area below the text drawn white", timeout: PAINTED },
  );
});

test("under the glass theme a plain text page shows its text, and no loading ring stays once it has loaded", async (t) => {
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/plain; charset=utf-8");
    res.end("a line of plain text, served as such\n".repeat(3));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const url = `http://127.0.0.1:${server.address().port}/notes.txt`;
  const plain = storedTab(1, url);
  const { kiv } = await startWithTabs(t, {
    tabs: () => [plain],
    activeId: plain.id,
    env: { KIV_TEST_UI_PRELUDE: `localStorage.setItem("kiv-theme", JSON.stringify({ state: { theme: "glass" }, version: 0 }));` },
  });
  await waitFor(() => kiv.eval(`return document.readyState === "complete" && location.href === ${JSON.stringify(url)}`, plain.id), {
    what: "the page loaded",
  });
  await waitFor(() => pageShown(kiv, plain.id), { what: "the page in the page area" });
  // The ring turns in the middle of the page area, away from the text in its top left corner.
  const { x, y, width, height } = (await kiv.webviews()).find((v) => v.label === plain.id).rect;
  const middle = `80x80+${Math.round(x + width / 2 - 40)}+${Math.round(y + height / 2 - 40)}`;
  const text = `300x40+${Math.round(x)}+${Math.round(y)}`;
  const file = path.join(kiv.folder, "plain-glass.png");
  await waitFor(
    async () => {
      const shot = await screenshot(kiv.proc.pid, file);
      const look = async (crop) =>
        (await execFileAsync("convert", [shot, "-crop", crop, "+repage", "-colorspace", "gray", "-format", "%k %[fx:maxima-minima]", "info:"])).stdout.trim();
      const [ring, lines] = [await look(middle), await look(text)];
      if (ring.startsWith("1 ") && Number(lines.split(" ")[1]) > 0.5) return true;
      throw new NotYet(`the middle: ${ring}; the text's corner: ${lines}`);
    },
    { what: "the text drawn and the middle of the page one colour", timeout: PAINTED },
  );
});

// The program on one stored glass tab showing html, in the theme given, once the page is in the
// page area: its label, its address, where its view stands, and the window.
async function startOnGlassPage(t, theme, html) {
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(html);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const url = `http://127.0.0.1:${server.address().port}/page`;
  const page = storedTab(1, url);
  const { kiv, win } = await startWithTabs(t, {
    tabs: () => [page],
    activeId: page.id,
    env: { KIV_TEST_UI_PRELUDE: `localStorage.setItem("kiv-theme", JSON.stringify({ state: { theme: ${JSON.stringify(theme)} }, version: 0 }));` },
  });
  await waitFor(() => kiv.eval(`return document.readyState === "complete" && location.href === ${JSON.stringify(url)}`, page.id), {
    what: "the page loaded",
  });
  await waitFor(() => pageShown(kiv, page.id), { what: "the page in the page area" });
  const rect = (await kiv.webviews()).find((v) => v.label === page.id).rect;
  return { kiv, win, label: page.id, rect };
}

// Light text with no background under it, as a dark site's text stands once the glass look has
// taken its background away: the text stands out of whatever the page shows under it, in the
// light theme (whose glass backdrop is light) as in the dark ones.
for (const theme of ["light", "dark", "glass"]) {
  test(`under the ${theme} theme a glass page's light text is drawn legibly`, async (t) => {
    const { kiv, label, rect: view } = await startOnGlassPage(
      t,
      theme,
      `<!doctype html><title>light</title><body style="margin:0;color:#eee;font:bold 40px sans-serif"><p id="text">Light text heading</p></body>`,
    );
    const r = await kiv.eval(`const r = document.getElementById("text").getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height }`, label);
    const text = `${Math.round(r.width)}x${Math.round(r.height)}+${Math.round(view.x + r.x)}+${Math.round(view.y + r.y)}`;
    // The ground beside the text, in the same row.
    const ground = `1x1+${Math.round(view.x + view.width - 40)}+${Math.round(view.y + r.y + r.height / 2)}`;
    const file = path.join(kiv.folder, `light-text-${theme}.png`);
    await waitFor(
      async () => {
        const shot = await screenshot(kiv.proc.pid, file);
        const gray = async (crop) =>
          (await execFileAsync("convert", [shot, "-crop", crop, "+repage", "-colorspace", "gray", "-format", "%[fx:minima] %[fx:maxima]", "info:"])).stdout
            .trim()
            .split(" ")
            .map(Number);
        const [[under], [min, max]] = [await gray(ground), await gray(text)];
        if (Math.max(under - min, max - under) > 0.45) return true;
        throw new NotYet(`the ground ${under}, the text's ink ${min}..${max}`);
      },
      { what: `${theme}: the light text standing out of its ground`, timeout: PAINTED },
    );
  });
}

// A tall page with its own dark background and a few lines of light grey text at its top (light
// enough to be taken for a dark page's, dark enough to be seen on a light one), scrolled past
// those lines by the user's Page Down: nothing of the lines may stay behind in the page area.
// The glass look repaints the page's background away, so the page shows the colour its tab's web
// view stands on: the theme's.
const scrolledPage = `<!doctype html><title>tall</title>
  <style>body { margin: 0; background: #203040; color: #b4b4b4; font: 24px sans-serif } p { margin: 0 0 30px 20px }</style>
  <body>${[0, 1, 2, 3, 4].map((n) => `<p>line ${n} of a tall page with its own dark background</p>`).join("")}
  <div style="height: 8000px"></div></body>`;

for (const { theme, dark } of [
  { theme: "glass", dark: true },
  { theme: "dark", dark: true },
  { theme: "light", dark: false },
]) {
  test(`under the ${theme} theme a glass page scrolled past its text keeps none of it on screen`, async (t) => {
    const { kiv, win, label, rect } = await startOnGlassPage(t, theme, scrolledPage);
    const { x, y, width, height } = rect;
    // The page area within its border, short of the scroll bar at its right edge.
    const area = `${Math.round(width) - 30}x${Math.round(height) - 8}+${Math.round(x) + 4}+${Math.round(y) + 4}`;
    const file = path.join(kiv.folder, `scrolled-${theme}.png`);
    const look = async () => {
      const shot = await screenshot(kiv.proc.pid, file);
      const { stdout } = await execFileAsync("convert", [shot, "-crop", area, "+repage", "-colorspace", "gray", "-format", "%k %[fx:mean] %[fx:maxima-minima]", "info:"]);
      const [colours, mean, range] = stdout.trim().split(" ").map(Number);
      return { colours, mean, range };
    };
    // The lines are on screen before the scroll, or nothing could be left of them after it.
    await waitFor(
      async () => {
        const seen = await look();
        if (seen.range > 0.15) return true;
        throw new NotYet(`the page area: ${JSON.stringify(seen)}`);
      },
      { what: "the page's lines drawn", timeout: PAINTED },
    );

    // A click in the empty lower part of the page gives it the keyboard; Page Down scrolls it.
    await clickAt(win, { x: Math.round(x + width / 2), y: Math.round(y + height - 60) });
    await waitFor(() => kiv.eval(`return document.hasFocus()`, label), { what: "the page focused", timeout: INPUT_WAIT });
    await press("Next");
    await waitFor(() => kiv.eval(`return document.querySelectorAll("p")[4].getBoundingClientRect().bottom < 0`, label), {
      what: "the page scrolled past its lines",
      timeout: INPUT_WAIT,
    });
    await waitFor(
      async () => {
        const seen = await look();
        if (seen.colours === 1 && (dark ? seen.mean < 0.25 : seen.mean > 0.75)) return true;
        throw new NotYet(`the page area: ${JSON.stringify(seen)}`);
      },
      { what: `the page area one ${dark ? "dark" : "light"} colour`, timeout: PAINTED },
    );
  });
}

// A long page as most sites are drawn (dark text on its own white background, which the glass
// look keeps): its scroll bar's thumb, at the top of the view's right edge, stands out of the
// page beside it in every theme.
const whitePage = `<!doctype html><title>white</title>
  <body style="margin:0;background:#fff;color:#222;font:20px sans-serif"><p>a long white page</p>
  <div style="height:8000px"></div></body>`;

for (const theme of ["light", "dark", "glass"]) {
  test(`under the ${theme} theme a glass page's scroll bar shows on a white page`, async (t) => {
    const { kiv, rect } = await startOnGlassPage(t, theme, whitePage);
    const right = Math.round(rect.x + rect.width);
    const top = Math.round(rect.y);
    // The thumb's middle (the bar is 10 px wide, its thumb inset by 2 px) and the page 40 px to
    // its left, in the same rows.
    const thumb = `4x20+${right - 7}+${top + 10}`;
    const ground = `4x20+${right - 44}+${top + 10}`;
    const file = path.join(kiv.folder, `scroll-bar-${theme}.png`);
    await waitFor(
      async () => {
        const shot = await screenshot(kiv.proc.pid, file);
        const mean = async (crop) =>
          Number((await execFileAsync("convert", [shot, "-crop", crop, "+repage", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"])).stdout.trim());
        const [bar, page] = [await mean(thumb), await mean(ground)];
        if (page > 0.9 && page - bar > 0.12) return true;
        throw new NotYet(`the thumb ${bar}, the page beside it ${page}`);
      },
      { what: `${theme}: the scroll bar's thumb drawn on the white page`, timeout: PAINTED },
    );
  });
}
