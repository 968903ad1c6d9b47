// Panels over text in the real window where the engine draws no blur: Xvfb has no GPU, so the
// program paints on the CPU. The palette over the new-tab page's headline, the address field's
// suggestions and a sidebar menu stand on an opaque surface of their theme in the dark, light and
// glass themes: in a screenshot, bands of each panel that lie over text (inside its rows, clear of
// its own words and icons) are each one flat colour, where that text showed before the panel opened.
// The native pop-ups (downloads, tunnel, a site's permission prompt) end at their card's rounded
// edge: past it, the window behind shows as it does once they have closed, with no shadow's band.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { NotYet, execFileAsync, screenshot, waitFor } from "./lib/kiv.mjs";
import { startWithTabs, storedTab as tab } from "./lib/state.mjs";
import { INPUT_WAIT, clickAt, clickStill, press, steadyRectOf, typeText, xdotool } from "./lib/input.mjs";
import { UI_POPUP } from "./lib/popup.mjs";

// Frames come slowly on a loaded machine with software rendering.
const PAINTED = 90000;
// The spread of grey levels (0 to 1) in a band, its lightest pixel less its darkest. An opaque
// surface draws one colour there; glyphs seen through a translucent one spread it far wider.
const FLAT = 0.02;
const TEXT_SHOWS = 0.25;

// Where the pointer waits: the sidebar's empty lower part, with no tooltip and no row to hover.
const PARKED = { x: 100, y: 760 };

// Bands of the panel over text of the interface outside it, largest first: each inside one row
// that the panel shows, between the row's own text and icons and clear of the row's edges, so an
// opaque panel draws one colour there. Window coordinates; null while the panel isn't there.
const bandsScript = (panel, rows) => `
  const panel = document.querySelector(${JSON.stringify(panel)});
  if (!panel) return null;
  const texts = (root, keep) => {
    const out = [];
    const walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      if (!n.textContent.trim() || !keep(n)) continue;
      const range = document.createRange();
      range.selectNodeContents(n);
      out.push(...range.getClientRects());
    }
    return out;
  };
  const own = [...texts(panel, () => true), ...[...panel.querySelectorAll("svg, img, input")].map((e) => e.getBoundingClientRect())];
  const behind = texts(document.body, (n) => !panel.contains(n));
  const shown = panel.getBoundingClientRect();
  const bands = [];
  for (const row of panel.querySelectorAll(${JSON.stringify(rows)})) {
    const r = row.getBoundingClientRect();
    const top = Math.max(r.top, shown.top) + 4;
    const bottom = Math.min(r.bottom, shown.bottom) - 4;
    if (bottom - top < 6) continue;
    const taken = own
      .filter((o) => o.bottom > top && o.top < bottom)
      .map((o) => [o.left - 6, o.right + 6])
      .sort((a, b) => a[0] - b[0]);
    const gaps = [];
    let x = r.left + 10;
    for (const [left, right] of taken) {
      if (left > x) gaps.push([x, left]);
      x = Math.max(x, right);
    }
    if (r.right - 10 > x) gaps.push([x, r.right - 10]);
    for (const [gl, gr] of gaps)
      for (const b of behind) {
        const left = Math.ceil(Math.max(gl, b.left));
        const right = Math.floor(Math.min(gr, b.right));
        const over = Math.min(bottom, b.bottom) - Math.max(top, b.top);
        if (right - left >= 16 && over >= 3)
          bands.push({ x: left, y: Math.ceil(top), width: right - left, height: Math.floor(bottom - top), over: over * (right - left) });
      }
  }
  return bands.sort((a, b) => b.over - a.over).slice(0, 8).map(({ over, ...band }) => band);`;

async function spreads(file, bands) {
  const out = [];
  for (const { x, y, width, height } of bands) {
    const { stdout } = await execFileAsync("convert", [
      file, "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-colorspace", "gray", "-format", "%[fx:maxima-minima]", "info:",
    ]);
    out.push(Number(stdout.trim()));
  }
  return out;
}

// The scenes: how the user opens the panel and closes it again, the panel and its rows.
const scenes = [
  {
    name: "the command palette over the new-tab page's headline",
    panel: '[role="dialog"]',
    rows: "button",
    open: () => press("ctrl+k"),
    close: () => press("Escape"),
    // The headline is the text it is laid over.
    check: (kiv) =>
      kiv.eval(`const h = [...document.querySelectorAll("h1")].find((e) => e.textContent.includes("Kiv"));
        const p = document.querySelector('[role="dialog"]').getBoundingClientRect();
        const r = h?.getBoundingClientRect();
        return !!r && r.top < p.bottom && p.top < r.bottom && r.left < p.right && p.left < r.right;`),
  },
  {
    name: "the address field's suggestions",
    panel: "#kiv-omnibox-list",
    rows: '[role="option"]',
    open: async (kiv, win) => {
      await clickStill(kiv, win, "#kiv-omnibox");
      await waitFor(() => kiv.eval(`return document.activeElement?.id === "kiv-omnibox"`), { what: "the address field's focus", timeout: INPUT_WAIT });
      await typeText("tab");
      await waitFor(() => kiv.eval(`return document.activeElement?.value === "tab"`), { what: "the typed text in the field", timeout: INPUT_WAIT });
    },
    close: async (kiv, win) => {
      await press("Escape");
      await clickAt(win, PARKED);
    },
  },
  {
    name: "a sidebar tab's menu",
    panel: 'body > [role="menu"]',
    rows: '[role="menuitem"]',
    open: (kiv, win) => clickStill(kiv, win, `[data-tab-id="${tab(2).id}"]`, 3),
    close: () => press("Escape"),
  },
];

for (const theme of ["dark", "light", "glass"]) {
  test(`${theme} theme: the palette, the suggestions and a sidebar menu hide the text under them`, async (t) => {
    // The new-tab page in front, and rows of tabs whose titles the typed "tab" finds.
    const start = tab(1, "kiv://newtab", { title: "Start" });
    const { kiv, win } = await startWithTabs(t, {
      tabs: (site) => [
        start,
        ...Array.from({ length: 8 }, (_, i) => tab(i + 2, site.url(`/t${i + 2}`), { title: `Tab ${i + 2}, a title longer than its row` })),
      ],
      activeId: start.id,
      env: { KIV_TEST_UI_PRELUDE: `localStorage.setItem("kiv-theme", JSON.stringify({ state: { theme: "${theme}" }, version: 0 }));` },
    });
    assert.equal(await kiv.eval(`return document.documentElement.dataset.theme`), theme);
    assert.equal(await kiv.eval(`return document.documentElement.hasAttribute("data-no-blur")`), true, "the root tells of no blur");
    // The interface takes the keyboard, and the pointer waits where it hovers nothing.
    await clickAt(win, PARKED);
    await waitFor(
      async () => (await kiv.webviews()).some((v) => v.label === "main" && v.focus) && (await kiv.eval("return document.hasFocus()")),
      { what: "the keyboard focus in the interface", timeout: INPUT_WAIT },
    );

    for (const scene of scenes) {
      await scene.open(kiv, win);
      await steadyRectOf(kiv, scene.panel);
      await xdotool("mousemove", "--window", win, PARKED.x, PARKED.y);
      const bands = await waitFor(async () => {
        const b = await kiv.eval(bandsScript(scene.panel, scene.rows));
        return b?.length ? b : null;
      }, { what: `bands of ${scene.name} over text`, timeout: INPUT_WAIT });
      if (scene.check) assert.ok(await scene.check(kiv), `${scene.name}: lies over the text it is meant to`);

      const file = (state) => path.join(kiv.folder, `${theme}-${scenes.indexOf(scene)}-${state}.png`);
      await waitFor(
        async () => {
          const open = await spreads(await screenshot(kiv.proc.pid, file("open")), bands);
          if (open.every((d) => d < FLAT)) return true;
          throw new NotYet(`spreads ${JSON.stringify(open)} in the bands ${JSON.stringify(bands)}`);
        },
        { what: `${theme}: ${scene.name} drawn opaque`, timeout: PAINTED },
      );

      // Once it has gone, the same bands show the text it covered.
      await scene.close(kiv, win);
      await waitFor(async () => (await kiv.eval(`return !document.querySelector(${JSON.stringify(scene.panel)})`)), {
        what: `${scene.name} to close`,
        timeout: INPUT_WAIT,
      });
      await waitFor(
        async () => {
          const closed = await spreads(await screenshot(kiv.proc.pid, file("closed")), bands);
          if (Math.max(...closed) > TEXT_SHOWS) return true;
          throw new NotYet(`spreads ${JSON.stringify(closed)} in the bands ${JSON.stringify(bands)}`);
        },
        { what: `${theme}: text where ${scene.name} stood`, timeout: PAINTED },
      );
    }
  });
}

test("where the engine composites, the root tells of no missing blur and panels keep their glass", async (t) => {
  // GTK brings up its GL (on the CPU here) only when told nothing else.
  const { kiv } = await startWithTabs(t, { env: { WEBKIT_FORCE_COMPOSITING_MODE: "1", GDK_DEBUG: "" } });
  assert.equal(await kiv.eval(`return document.documentElement.hasAttribute("data-no-blur")`), false);
  assert.deepEqual(
    await kiv.eval(`const s = getComputedStyle(document.documentElement);
      return [s.getPropertyValue("--panel-bg").trim() === s.getPropertyValue("--chrome-bg").trim(), s.getPropertyValue("--chrome-bg").trim()];`),
    [true, "rgba(18,16,14,0.5)"],
  );
});

async function pixels(file, points) {
  const format = points.map(({ x, y }) => `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)] `).join("");
  const { stdout } = await execFileAsync("convert", [file, "-format", format, "info:"]);
  return stdout.trim().split(" ").map((p) => p.split(",").map(Number));
}
const near = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 6);

for (const theme of ["light", "dark", "glass"]) {
  test(`${theme} theme: the downloads, tunnel and permission pop-ups end at their card's rounded edge, the window behind past it`, async (t) => {
    const page = tab(1, "", { title: "Plain" });
    const { kiv, win } = await startWithTabs(t, {
      tabs: (site) => [{ ...page, url: site.url("/plain") }],
      activeId: page.id,
      env: { KIV_TEST_UI_PRELUDE: `localStorage.setItem("kiv-theme", JSON.stringify({ state: { theme: "${theme}" }, version: 0 }));` },
    });
    assert.equal(await kiv.eval(`return document.documentElement.dataset.theme`), theme);
    await waitFor(() => kiv.eval(`return document.readyState === "complete" && !document.getElementById("kiv-loading")`, page.id).catch(() => false), {
      what: "the page loaded and uncovered",
      timeout: INPUT_WAIT,
    });
    const popups = [
      { name: "downloads", open: () => clickStill(kiv, win, 'button[aria-label="Downloads"]') },
      { name: "tunnel", open: () => clickStill(kiv, win, 'button[aria-label="Kiv VPN"]') },
      // The page asks, as a page may once it has loaded.
      { name: "permission", open: () => kiv.eval("Notification.requestPermission(); return true", page.id) },
    ];
    for (const popup of popups) {
      const file = (state) => path.join(kiv.folder, `${theme}-popup-${popup.name}-${state}.png`);
      await xdotool("mousemove", "--window", win, PARKED.x, PARKED.y);
      await popup.open();
      const { rect } = await waitFor(
        async () => {
          const view = (await kiv.webviews()).find((v) => v.label === UI_POPUP);
          const ready = view && (await kiv.eval(`return document.readyState === "complete" && !!document.querySelector(".card")`, UI_POPUP).catch(() => false));
          return ready ? view : null;
        },
        { what: `the ${popup.name} pop-up`, timeout: INPUT_WAIT },
      );
      await xdotool("mousemove", "--window", win, PARKED.x, PARKED.y);
      const { x, y, width: w, height: h } = rect;
      // Inside the view but outside the card's rounded corners, and just past the view's edges.
      const outside = [
        { x: x + 1, y: y + 1 },
        { x: x + w - 2, y: y + 1 },
        { x: x + 1, y: y + h - 2 },
        { x: x + w - 2, y: y + h - 2 },
        { x: x - 2, y: y + Math.round(h / 2) },
        { x: x + w + 1, y: y + Math.round(h / 2) },
        { x: x + Math.round(w / 2), y: y + h + 2 },
      ];
      // Inside the card, by its left and bottom edges.
      const inside = [
        { x: x + 4, y: y + Math.round(h / 2) },
        { x: x + Math.round(w / 2), y: y + h - 4 },
      ];
      const points = [...outside, ...inside];
      const open = await waitFor(
        async () => {
          const now = await pixels(await screenshot(kiv.proc.pid, file("open")), points);
          // Drawn: the card's own colour by its edges differs from what lay there.
          return now.slice(outside.length).every((p) => !near(p, [255, 255, 255])) ? now : null;
        },
        { what: `${theme}: the ${popup.name} pop-up drawn`, timeout: PAINTED },
      );
      await press("Escape");
      await waitFor(async () => !(await kiv.webviews()).some((v) => v.label === UI_POPUP), { what: `the ${popup.name} pop-up closed`, timeout: INPUT_WAIT });
      // The window behind, once the pop-up has gone: past the card it is what the pop-up showed.
      await waitFor(
        async () => {
          const behind = await pixels(await screenshot(kiv.proc.pid, file("closed")), points);
          if (!behind.slice(outside.length).every((p) => near(p, [255, 255, 255]))) return null;
          if (outside.every((_, i) => near(open[i], behind[i]))) return true;
          throw new NotYet(`past the card ${JSON.stringify(open.slice(0, outside.length))} against ${JSON.stringify(behind.slice(0, outside.length))}`);
        },
        { what: `${theme}: the window behind the ${popup.name} pop-up drawn again, as it showed past the card`, timeout: PAINTED },
      );
    }
  });
}
