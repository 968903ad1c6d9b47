// The settings page in the real program: an internal page with no page web view, whose switches
// reach the native side and whose clear-data button gets its answer.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { buildDir, execFileAsync, makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { activeMainWindow, bySelector, byText, clickOn } from "./lib/input.mjs";

const PROBE = "5e0c1a2b-3d4e-4f60-8a7b-9c0d1e2f3a4b";
const labels = async (kiv) => (await kiv.webviews()).map((v) => v.label).sort();
const click = (kiv, selector) =>
  kiv.eval(`const el = document.querySelector(${JSON.stringify(selector)});
    if (!el) return false;
    el.click();
    return true;`);
// The interface tells the native side from an effect of a click's render; a frame later it has.
const settled = (kiv) => kiv.eval("await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))); return true;");
const blocked = (kiv, host) => kiv.stderrLines().filter((l) => l === `[kiv] blocked navigation (ad host): ${host}`);

test("kiv://settings opens without a page web view; its ad-blocking switch and clear button reach the native side", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  await waitFor(() => click(kiv, 'button[aria-label="Settings"]'), { what: "the sidebar's settings button" });
  await waitFor(() => kiv.eval("return !!document.querySelector('[data-testid=settings-page]')"), { what: "the settings page" });
  assert.equal(await kiv.eval("return document.querySelector('[data-testid=settings-tab-appearance]').getAttribute('aria-pressed')"), "true");
  const before = await labels(kiv);

  // A tunnelled probe tab: whatever the filter lets through goes to the tunnel's port on loopback,
  // never out to the network.
  const args = { label: PROBE, url: "http://127.0.0.1:9/probe", x: 0, y: 600, width: 200, height: 100, glass: false, adblock: true, proxy: true };
  assert.deepEqual(await kiv.invoke("webview_create", args), { ok: true, value: null });

  assert.ok(await click(kiv, "[data-testid=settings-tab-privacy]"));
  const adSwitch = 'button[role=switch][aria-label="Block ads & trackers"]';
  await waitFor(() => click(kiv, adSwitch), { what: "the ad-blocking switch" });
  assert.equal(await kiv.eval(`return document.querySelector('${adSwitch}').getAttribute('aria-checked')`), "false");
  await settled(kiv);
  await kiv.record("kiv-page-load");
  await kiv.invoke("webview_navigate", { label: PROBE, url: "http://ads.doubleclick.net/off" });
  // The filter reads the switch when the engine asks about the navigation, which on a loaded
  // machine can come after a quick second click; wait for this navigation's verdict first.
  // A navigation let through starts loading; a refused one starts nothing and logs its line.
  await waitFor(
    async () =>
      blocked(kiv, "ads.doubleclick.net").length > 0 ||
      (await kiv.events("kiv-page-load")).some((e) => e.label === PROBE && e.url.startsWith("http://ads.doubleclick.net/")),
    { what: "the verdict on the ad host" },
  );
  assert.deepEqual(blocked(kiv, "ads.doubleclick.net"), [], "with the switch off the ad host is let through");

  assert.ok(await click(kiv, adSwitch));
  await settled(kiv);
  await kiv.invoke("webview_navigate", { label: PROBE, url: "http://www.an.yandex.ru/on" });
  await kiv.waitForStderr("[kiv] blocked navigation (ad host): www.an.yandex.ru");
  assert.deepEqual(blocked(kiv, "ads.doubleclick.net"), [], "with the switch off the ad host is let through");

  assert.ok(await click(kiv, "[data-testid=settings-tab-system]"));
  const record = () => kiv.eval("return localStorage.getItem('kiv-privacy')");
  const kept = await record();
  assert.match(kept, /"adblock":true/);
  await waitFor(() => click(kiv, "[data-testid=clear-data-button]"), { what: "the clear-data button" });
  await waitFor(() => kiv.eval("return document.querySelector('[data-testid=clear-data-button]').dataset.state === 'done'"), {
    what: "the clear-data button to show done",
  });
  await waitFor(() => kiv.eval("return document.querySelector('[data-testid=clear-data-button]').dataset.state === 'idle'"), {
    what: "the clear-data button to return to idle",
  });
  // Site data goes; the interface's own settings are not site data.
  assert.equal(await record(), kept);

  // The page itself never got a web view of its own, before the probe or after.
  assert.deepEqual((await labels(kiv)).filter((l) => l !== PROBE), before);
  assert.ok(!(await kiv.webviews()).some((v) => JSON.stringify(v).includes("kiv://settings")));
});

// The version the build gave the program, and the engine library installed beside it: what About
// must say, found without asking the program.
const buildVersion = () => readFileSync(path.join(buildDir, "CMakeCache.txt"), "utf8").match(/^CMAKE_PROJECT_VERSION:STATIC=(.+)$/m)[1];
const engineVersion = async () => (await execFileAsync("pkg-config", ["--modversion", "webkitgtk-6.0"])).stdout.trim();

// The About lines as drawn: their rendered text, once both are inside the window and each is the
// topmost thing at its centre (nothing covers it); null before.
const aboutLines = (kiv) =>
  kiv.eval(`const lines = ["[data-about-version]", "[data-about-engine]"].map((s) => document.querySelector(s));
    if (lines.some((e) => !e)) return null;
    for (const e of lines) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 || r.top < 0 || r.bottom > innerHeight) return null;
      if (!e.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2))) return null;
    }
    return lines.map((e) => e.innerText);`);

test("About names the build's version and the engine the program runs on, in English and in Russian", async (t) => {
  const session = await makeSession();
  t.after(() => session.close());
  const kiv = await startKiv(session);
  t.after(() => kiv.stop());
  const [version, engine] = [buildVersion(), await engineVersion()];
  assert.match(version, /^\d+\.\d+\.\d+/);
  const win = await activeMainWindow(kiv.proc.pid);
  await clickOn(kiv, win, bySelector('button[aria-label="Settings"]'), "the sidebar's settings button");
  await clickOn(kiv, win, bySelector('[data-testid="settings-tab-system"]'), "the System tab");
  // The version line reads "Kiv" alone until the program has answered.
  const read = (words) =>
    waitFor(async () => {
      const lines = await aboutLines(kiv);
      return lines && lines[0] !== "Kiv" && lines[1].startsWith(words) ? lines : null;
    }, { what: `the About lines in ${words}` });
  assert.deepEqual(await read("Web engine"), [`Kiv · ${version}`, `Web engine · WebKitGTK ${engine}`]);

  await clickOn(kiv, win, bySelector('[data-testid="settings-tab-general"]'), "the General tab");
  await clickOn(kiv, win, byText("Русский"), "the Russian language button");
  await clickOn(kiv, win, bySelector('[data-testid="settings-tab-system"]'), "the System tab");
  assert.deepEqual(await read("Веб-движок"), [`Kiv · ${version}`, `Веб-движок · WebKitGTK ${engine}`]);
});
