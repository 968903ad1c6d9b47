// Tooltips in the real window under the real pointer (xdotool): the toolbar's right-hand buttons
// and a pinned tile at the window's left edge name themselves inside the window, and never over
// the window's own minimise, maximise and close buttons. Looked at in screenshots: the tooltip is
// drawn where it stands, and the window buttons look as they did before it showed.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { execFileAsync, screenshot, waitFor } from "./lib/kiv.mjs";
import { startWithTabs, storedTab as tab } from "./lib/state.mjs";
import { INPUT_WAIT, steadyRectOf, xdotool } from "./lib/input.mjs";

// Frames come slowly on a loaded machine with software rendering.
const PAINTED = 90000;
const PARKED = { x: 100, y: 760 };

const boxOf = (expression) => `const e = ${expression};
  if (!e) return null;
  const r = e.getBoundingClientRect();
  return r.width > 0 ? { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) } : null;`;
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const crop = (b) => `${b.width}x${b.height}+${b.x}+${b.y}`;

// The largest difference of grey level (0 to 1) between two screenshots within a box.
async function change(before, after, box) {
  const { stdout } = await execFileAsync("convert", [
    before, after, "-crop", crop(box), "+repage", "-compose", "difference", "-composite", "-colorspace", "gray",
    "-format", "%[fx:maxima]", "info:",
  ]);
  return Number(stdout.trim());
}

test("tooltips of the toolbar's right-hand buttons and of a pinned tile stay inside the window and off its buttons", async (t) => {
  const pinned = tab(1, "", { title: "A pinned tab whose title is far wider than its tile", pinned: true });
  const start = tab(2, "kiv://newtab", { title: "Start" });
  const { kiv, win } = await startWithTabs(t, {
    tabs: (site) => [{ ...pinned, url: site.url("/pinned") }, start],
    activeId: start.id,
  });
  const size = await kiv.eval("return { width: innerWidth, height: innerHeight }");
  const buttons = await waitFor(() => kiv.eval(boxOf(`document.querySelector("[data-kiv-window-buttons]")`)), { what: "the window buttons" });
  // The toolbar's right-hand buttons, rightmost first, and the first pinned tile.
  const right = await kiv.eval(`return [...document.querySelectorAll(".sec-address [data-tooltip]")]
    .map((e) => e.getBoundingClientRect()).filter((r) => r.left > innerWidth / 2).length`);
  assert.ok(right >= 2, `the toolbar has buttons on its right (${right})`);
  const targets = [
    ...Array.from({ length: right }, (_, i) => ({
      name: `the toolbar's ${i + 1}. button from the right`,
      element: `[...document.querySelectorAll(".sec-address [data-tooltip]")].sort((a, b) => b.getBoundingClientRect().left - a.getBoundingClientRect().left)[${i}]`,
    })),
    { name: "the pinned tile", element: `document.querySelector('[data-testid="tiles"] [data-tab-id]')` },
  ];

  await xdotool("mousemove", "--window", win, PARKED.x, PARKED.y);
  const before = path.join(kiv.folder, "before.png");
  for (const target of targets) {
    await waitFor(() => kiv.eval(`return !document.querySelector('[role="tooltip"]')`), { what: "no tooltip", timeout: INPUT_WAIT });
    await screenshot(kiv.proc.pid, before);
    const anchor = await waitFor(() => kiv.eval(boxOf(target.element)), { what: target.name, timeout: INPUT_WAIT });
    await xdotool("mousemove", "--window", win, anchor.x + Math.round(anchor.width / 2), anchor.y + Math.round(anchor.height / 2));
    const text = await kiv.eval(`return (${target.element}).getAttribute("data-tooltip")`);
    await waitFor(() => kiv.eval(`return document.querySelector('[role="tooltip"]')?.textContent === ${JSON.stringify(text)}`), {
      what: `the tooltip of ${target.name}`,
      timeout: INPUT_WAIT,
    });
    const tip = await steadyRectOf(kiv, '[role="tooltip"]');
    assert.ok(
      tip.x >= 0 && tip.y >= 0 && tip.x + tip.width <= size.width && tip.y + tip.height <= size.height,
      `${target.name}: the tooltip ${JSON.stringify(tip)} lies inside the window ${JSON.stringify(size)}`,
    );
    assert.ok(!overlap(tip, buttons), `${target.name}: the tooltip ${JSON.stringify(tip)} is off the window buttons ${JSON.stringify(buttons)}`);

    // It is drawn where it stands; the window buttons are as they were (its soft shadow aside).
    const after = path.join(kiv.folder, `tooltip-${targets.indexOf(target)}.png`);
    let seen;
    await waitFor(
      async () => {
        await screenshot(kiv.proc.pid, after);
        seen = { tip: await change(before, after, tip), buttons: await change(before, after, buttons) };
        return seen.tip > 0.4;
      },
      { what: `the tooltip of ${target.name} drawn`, timeout: PAINTED },
    );
    assert.ok(seen.buttons < 0.1, `${target.name}: the window buttons changed by ${seen.buttons} under the tooltip`);
    await xdotool("mousemove", "--window", win, PARKED.x, PARKED.y);
  }
});
