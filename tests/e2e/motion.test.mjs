// Motion of the new-tab page, seen on the real window: it moves while the window is focused, and
// stands still with the user's Reduce motion, with the desktop's reduced-motion setting, while
// another window has the focus and while the window is minimised.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { execFileAsync, makeSession, onboardingDoneScript, screenshot, sleep, startKiv, waitFor } from "./lib/kiv.mjs";
import { activeMainWindow, bySelector, clickOn, press, rectOf, xdotool, INPUT_WAIT } from "./lib/input.mjs";

// How far apart the looks at the page are. Once its demo card is built, the page moves in steps
// 1.5 s apart (the card's arrow goes out or home at each), so of looks a second apart over two
// seconds, two in a row differ on a page that moves.
const APART_MS = 1000;
const LOOKS = 3;
// The entrance of a page that moves takes 2.1 s and its first glow fades in over 1.5 s; after
// these the page only drifts and replays.
const ENTERED_MS = 4000;

const reduceMotionScript = `${onboardingDoneScript}
localStorage.setItem("kiv-customize-v2", JSON.stringify({ state: { reduceMotion: true }, version: 2 }));`;

async function start(t, { prelude = onboardingDoneScript, desktopReduced = false } = {}) {
  const session = await makeSession();
  t.after(() => session.close());
  if (desktopReduced) {
    // The desktop's switch, as GTK reads it: the engine hands it to pages as the media feature.
    const dir = path.join(session.env.XDG_CONFIG_HOME, "gtk-4.0");
    mkdirSync(dir, { recursive: true });
    writeFileSync(path.join(dir, "settings.ini"), "[Settings]\ngtk-enable-animations=0\n");
  }
  const kiv = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: prelude } });
  t.after(() => kiv.stop());
  const win = await activeMainWindow(kiv.proc.pid);
  const page = await rectOf(kiv, '[data-testid="newtab-page"]');
  // Looks at the page area only: the address field's caret blinks above it.
  let shots = 0;
  const look = async () => {
    const file = await screenshot(kiv.proc.pid, path.join(session.root, `shot-${++shots}.png`));
    const crop = path.join(session.root, `page-${shots}.png`);
    await execFileAsync("convert", [file, "-crop", `${page.width}x${page.height}+${page.x}+${page.y}`, "+repage", crop]);
    return crop;
  };
  return { session, kiv, win, look };
}

// Pixels that differ between two pictures of the same size.
async function changed(a, b) {
  const r = await execFileAsync("compare", ["-metric", "AE", a, b, "null:"]).catch((e) => e);
  const n = Number(String(r.stderr).trim().split(/\s/)[0]);
  assert.ok(Number.isFinite(n), `compare gave ${r.stderr}`);
  return n;
}

// Whether the page changed between any two of LOOKS looks APART_MS apart.
async function moves(look) {
  let last = await look();
  let moved = false;
  for (let i = 1; i < LOOKS; i++) {
    await sleep(APART_MS);
    const next = await look();
    if ((await changed(last, next)) > 0) moved = true;
    last = next;
  }
  return moved;
}

// Still: the page comes to rest (whatever the change of focus or of the switch repainted has
// been drawn; a moving page never shows LOOKS looks alike), and then stays so.
async function assertStill(look, what) {
  await waitFor(async () => !(await moves(look)), { what: `${what}: the page at rest`, timeout: INPUT_WAIT, interval: 0 });
  assert.ok(!(await moves(look)), `${what}: the page moved`);
}

// The glows' places as the page has them.
const glowPlaces = (kiv) =>
  kiv.eval(`return [...document.querySelectorAll('[data-testid="newtab-glow"]')].map((g) => g.style.transform).join(" | ")`);

test("the new-tab page moves while its window is focused", async (t) => {
  const { look } = await start(t);
  await sleep(ENTERED_MS);
  assert.ok(await moves(look), "the looks at a focused new-tab page were all the same");
});

test("Reduce motion holds the new-tab page still from its first frame", async (t) => {
  const { kiv, look } = await start(t, { prelude: reduceMotionScript });
  // Everything is in place at once: nothing fades or slides in.
  assert.equal(await kiv.eval(`return getComputedStyle(document.querySelector('[data-testid="newtab-page"] h1')).opacity`), "1");
  await assertStill(look, "with Reduce motion");
});

test("the desktop's reduced-motion setting holds the new-tab page still", async (t) => {
  const { look } = await start(t, { desktopReduced: true });
  await assertStill(look, "with the desktop's reduced motion");
});

test("Reduce motion switched on in the settings stills the new-tab pages opened after", async (t) => {
  const { kiv, win, look } = await start(t);
  await clickOn(kiv, win, bySelector('button[aria-label="Settings"]'), "the sidebar's settings button");
  const toggle = 'button[role=switch][aria-label="Reduce motion"]';
  await waitFor(() => kiv.eval(`const e = document.querySelector('${toggle}'); e?.scrollIntoView({ block: "center" }); return !!e;`), {
    what: "the Reduce motion switch",
  });
  await clickOn(kiv, win, bySelector(toggle), "the Reduce motion switch");
  await waitFor(() => kiv.eval(`return document.querySelector('${toggle}').getAttribute("aria-checked") === "true"`), {
    what: "Reduce motion on",
  });
  await press("ctrl+t");
  await rectOf(kiv, '[data-testid="newtab-page"]');
  await assertStill(look, "after Reduce motion was switched on");
});

test("another window's focus holds the page still; the focus back, it moves on", async (t) => {
  const { kiv, win, look } = await start(t);
  await sleep(ENTERED_MS);
  const other = spawn("xev", ["-geometry", "120x90+1470+900", "-name", "kiv-motion-other"], { stdio: "ignore" });
  t.after(() => other.kill());
  const id = await waitFor(async () => (await xdotool("search", "--onlyvisible", "--name", "kiv-motion-other").catch(() => ({ stdout: "" }))).stdout.trim().split("\n")[0], {
    what: "the other window",
  });
  await xdotool("windowactivate", "--sync", id);
  await waitFor(() => kiv.eval("return !document.hasFocus()"), { what: "the interface to lose the focus" });
  await assertStill(look, "with another window focused");
  await xdotool("windowactivate", "--sync", win);
  await waitFor(() => kiv.eval("return document.hasFocus()"), { what: "the focus back" });
  assert.ok(await moves(look), "the page did not move on with the focus back");
});

test("a minimised window's page does not move; restored, it moves on", async (t) => {
  const { kiv, win, look } = await start(t);
  await sleep(ENTERED_MS);
  await xdotool("windowminimize", "--sync", win);
  await waitFor(() => kiv.eval(`return document.visibilityState === "hidden"`), { what: "the page hidden" });
  // A minimised window can't be looked at: its glows are read where the page has put them.
  const held = await glowPlaces(kiv);
  await sleep(APART_MS * LOOKS);
  assert.equal(await glowPlaces(kiv), held, "the glows moved in a minimised window");
  await xdotool("windowactivate", "--sync", win);
  await waitFor(() => kiv.eval(`return document.visibilityState === "visible" && document.hasFocus()`), { what: "the window back" });
  assert.ok(await moves(look), "the page did not move on once restored");
});
