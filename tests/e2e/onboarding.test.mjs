// The first-run onboarding in the real program, driven with the real pointer and keyboard: it
// covers the window, the page of a start-up address waits out of sight under it, nothing behind
// it takes the focus, and once skipped it is gone for good.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { execFileAsync, makeSession, screenshot, startKiv, waitFor } from "./lib/kiv.mjs";
import { byText, clickOn, mainWindow, press, xdotool } from "./lib/input.mjs";

// Input, and the animation frames that carry a step out and the next one in, come slowly to a
// loaded machine with software rendering: every wait that follows real input is a long one.
const STEP = 90000;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const PARK_AT = -100000;

const overlayShown = (kiv) => kiv.eval(`return !!document.querySelector("[data-kiv-onboarding]")`);

const pageArea = (kiv) =>
  kiv.eval(`const host = document.querySelector("[data-kiv-webview-host]");
    if (!host) return null;
    const r = host.getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);

// The one tab page web view, once it has loaded the site.
const sitePage = (kiv, url) =>
  waitFor(
    async () => (await kiv.webviews()).find((v) => UUID.test(v.label) && v.uri.startsWith(url) && v.rect),
    { what: "the start-up page's web view", timeout: 30000 },
  );

const inPageArea = async (kiv, label) => {
  const area = await pageArea(kiv);
  const view = (await kiv.webviews()).find((v) => v.label === label);
  return !!area && !!view && ["x", "y", "width", "height"].every((k) => view.rect[k] === area[k]);
};

test("a first start shows the onboarding over a parked start-up page; Skip brings the page in for good", async (t) => {
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end("<!doctype html><title>start</title><body style='background:#3232c8'>start page</body>");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const session = await makeSession();
  t.after(() => session.close());

  let kiv = await startKiv(session, { args: [url], onboarding: true });
  t.after(() => kiv.stop());
  await waitFor(() => overlayShown(kiv), { what: "the onboarding overlay" });
  assert.match(await kiv.eval(`return document.querySelector("[data-kiv-onboarding]").textContent`), /Welcome to Kiv\./);

  const page = await sitePage(kiv, url);
  // Still parked once the page has loaded, and at the page area's size, ready to be shown.
  assert.deepEqual([page.rect.x, page.rect.y], [PARK_AT, PARK_AT]);
  assert.equal(await overlayShown(kiv), true);

  await clickOn(kiv, await mainWindow(kiv.proc.pid), byText("Skip"), "the Skip button");
  await waitFor(async () => !(await overlayShown(kiv)), { what: "the overlay to go", timeout: STEP });
  await waitFor(() => inPageArea(kiv, page.label), { what: "the start-up page in the page area", timeout: STEP });
  assert.deepEqual(JSON.parse(await kiv.eval(`return localStorage.getItem("kiv-onboarding")`)), {
    state: { done: true },
    version: 0,
  });

  // A restart without any help from the harness: the stored record alone keeps the overlay away.
  await kiv.stop();
  kiv = await startKiv(session, { onboarding: true });
  const restored = await sitePage(kiv, url);
  await waitFor(() => inPageArea(kiv, restored.label), { what: "the restored page in the page area" });
  assert.equal(await overlayShown(kiv), false);
});

const title = (kiv) => kiv.eval(`return document.querySelector("[data-kiv-onboarding] h1, [data-kiv-onboarding] h2")?.textContent ?? null`);
const nextStep = async (kiv, win, label, to) => {
  await clickOn(kiv, win, byText(label), `the ${label} button`);
  await waitFor(async () => (await title(kiv)) === to, { what: `the step ${to}`, timeout: STEP });
};

// A first start with the welcome on screen, and the window for real input.
async function welcome(t, env = {}) {
  const session = await makeSession();
  t.after(() => session.close());
  const kiv = await startKiv(session, { onboarding: true, env });
  t.after(() => kiv.stop());
  const win = await mainWindow(kiv.proc.pid);
  await waitFor(async () => (await title(kiv)) === "Welcome to Kiv.", { what: "the welcome", timeout: STEP });
  return { session, kiv, win };
}

test("the welcome in the glass theme is opaque: nothing of the sidebar or title bar shows through", async (t) => {
  const { session, kiv, win } = await welcome(t);
  await nextStep(kiv, win, "Set up", "Theme");
  await clickOn(kiv, win, byText("Glass"), "the Glass card");
  await waitFor(() => kiv.eval(`return document.documentElement.dataset.theme === "glass"`), { what: "the glass theme", timeout: STEP });
  assert.equal(
    await kiv.eval(`return getComputedStyle(document.querySelector("[data-kiv-onboarding]")).backgroundColor`),
    "rgb(20, 18, 16)",
  );
  // Where the sidebar lies under it, the overlay is its one colour, wherever its steps leave it empty.
  await waitFor(
    async () => {
      const shot = await screenshot(kiv.proc.pid, path.join(session.root, "glass.png"));
      const left = ["-crop", "200x420+10+90", "+repage", "-format", "%k %[pixel:p{0,0}]", "info:"];
      const { stdout } = await execFileAsync("convert", [shot, ...left]);
      return stdout.trim() === "1 srgb(20,18,16)";
    },
    { what: "the left of the overlay drawn in the overlay's one colour", timeout: STEP },
  );
});

test("Tab and Shift+Tab go round the welcome's own controls and never reach what lies under it", async (t) => {
  const { kiv, win } = await welcome(t);
  await xdotool("windowactivate", "--sync", win).catch(() => {});
  // A key's focus move is done once its keydown has been dispatched: count them to wait for it.
  await kiv.eval(`window.__tabs = 0;
    addEventListener("keydown", (e) => { if (e.code === "Tab") window.__tabs++; }, true);
    return true;`);
  const focused = () =>
    kiv.eval(`const a = document.activeElement;
      if (!a || a === document.body) return "nothing";
      return a.closest("[data-kiv-onboarding]") ? a.textContent.trim() : "behind: " + a.outerHTML.slice(0, 100);`);
  const seen = [];
  for (const keys of ["Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "shift+Tab", "shift+Tab", "shift+Tab"]) {
    await press(keys);
    await waitFor(() => kiv.eval(`return window.__tabs >= ${seen.length + 1}`), { what: `the ${keys} press`, timeout: STEP });
    seen.push(await focused());
  }
  assert.deepEqual(seen, ["Skip", "Русский", "English", "Set up", "Skip", "Русский", "Skip", "Set up", "English"]);

  await clickOn(kiv, win, byText("Skip"), "the Skip button");
  await waitFor(async () => !(await overlayShown(kiv)), { what: "the overlay to go", timeout: STEP });
  assert.equal(await kiv.eval(`return document.querySelector(".shell-content").inert`), false);
});

test("the welcome's default-browser button names the desktop and says the settings opened only when they did", async (t) => {
  // A desktop whose default-applications program is not there at first.
  const root = mkdtempSync(path.join(tmpdir(), "kiv-desktop-"));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  const bin = path.join(root, "bin");
  mkdirSync(bin);
  const opened = path.join(root, "settings-opened");
  const { session, kiv, win } = await welcome(t, { XDG_CURRENT_DESKTOP: "XFCE", PATH: `${bin}:${process.env.PATH}` });
  await nextStep(kiv, win, "Set up", "Theme");
  await nextStep(kiv, win, "Next", "Search engine");
  await nextStep(kiv, win, "Next", "Privacy");
  await nextStep(kiv, win, "Next", "Default browser");
  const button = `[...document.querySelectorAll("[data-kiv-onboarding] button")].find((b) => /default browser|Settings opened/.test(b.textContent))`;
  const label = () => kiv.eval(`return (${button}).textContent`);
  const failure = () =>
    kiv.eval(`const box = document.querySelector("[data-kiv-default-apps-failure]");
      return box && [...box.children].map((p) => p.textContent).join(" ");`);
  await clickOn(kiv, win, button, "the default-browser button");
  await waitFor(async () => (await failure()) !== null, { what: "the failure under the button", timeout: STEP });
  assert.equal(
    await failure(),
    `Couldn't open the default-apps settings: open them yourself and choose Kiv there. (no default-applications settings program found for the desktop "XFCE")`,
  );
  assert.equal(await label(), "Make default browser");
  assert.ok(existsSync(path.join(session.home, ".local/share/applications/com.kiv.browser.desktop")), "registered all the same");

  // With the desktop's program in place, a new click opens it and says so.
  writeFileSync(path.join(bin, "xfce4-mime-settings"), `#!/bin/sh\ntouch '${opened}'\n`);
  chmodSync(path.join(bin, "xfce4-mime-settings"), 0o755);
  await clickOn(kiv, win, button, "the default-browser button");
  await waitFor(async () => (await label()) === "Settings opened — pick Kiv", { what: "the button to say the settings opened", timeout: STEP });
  assert.equal(await failure(), null);
  await waitFor(() => existsSync(opened), { what: "the desktop's settings program to run" });
  assert.match(
    await kiv.eval(`return document.querySelector("[data-kiv-onboarding]").textContent`),
    /Kiv registers with your desktop; pick it in the settings that open/,
  );
});
