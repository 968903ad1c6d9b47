// A site's requests for the location and for notifications in the real program: the prompt in the
// interface names the site and what it asks, a real click allows or blocks, a dismissed prompt
// blocks, the answer holds for the site for the run (the page reads each result), and the
// notifications an allowed site shows reach the desktop's notification service.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { execFileAsync, makeSession, nameOwned, waitFor } from "./lib/kiv.mjs";
import { clickAt, pointAt, press, INPUT_WAIT } from "./lib/input.mjs";
import { loaded, startOn, startSite } from "./lib/restored.mjs";
import { UI_POPUP } from "./lib/popup.mjs";

// Each page is one button over the whole page that asks when it is clicked, and says the result
// in its title.
function pages(req, res, url) {
  const button = (onclick) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(`<!doctype html><title>${url.pathname}</title><body style="margin:0">
      <button id="ask" style="width:100%;height:100vh;font:30px sans-serif" onclick="${onclick}">ask</button></body>`);
  };
  if (url.pathname === "/notify")
    return button(`Notification.requestPermission().then((p) => { document.title = 'notify:' + p;
      if (p === 'granted') new Notification('Kiv test', { body: 'hello from the page' }); })`);
  if (url.pathname === "/locate")
    return button(`navigator.geolocation.getCurrentPosition(() => { document.title = 'located'; },
      (e) => { document.title = 'locate:' + e.code; }, { timeout: 20000 })`);
  return null;
}

const title = (kiv, label) => kiv.eval("return document.title", label);

// The prompt on screen, once its buttons take clicks; its text.
async function promptShown(kiv) {
  return waitFor(
    () =>
      kiv
        .eval("return document.body.classList.contains('ready') && document.querySelector('.card').innerText", UI_POPUP)
        .catch(() => null),
    { what: "the permission prompt", timeout: INPUT_WAIT },
  );
}

const prompts = async (kiv) => (await kiv.calls(0)).filter((c) => c.cmd === "ui_popup_open" && c.args.html.includes("kiv-ui://allow")).length;

async function ask(kiv, win, label) {
  await clickAt(win, await pointAt(kiv, "#ask", label));
}

// The desktop's notification service of the session, a real one.
async function notificationService(t, session) {
  const dunst = spawn("dunst", [], { env: session.env, stdio: "ignore" });
  t.after(() => dunst.kill());
  await waitFor(() => nameOwned(session.env, "org.freedesktop.Notifications"), { what: "the notification service" });
}

async function shownNotifications(session) {
  const { stdout } = await execFileAsync("dunstctl", ["history"], { env: session.env });
  return JSON.parse(stdout).data.flat().map((n) => [n.summary.data, n.body.data]);
}

test("Allow lets a site show notifications, on the desktop, and holds for it; a dismissed prompt blocks", async (t) => {
  const session = await makeSession();
  t.after(() => session.close());
  await notificationService(t, session);
  const site = await startSite(pages);
  const { kiv, win, tabs } = await startOn(t, site, [site.url("/notify")], { session });
  const label = tabs[0].id;
  await loaded(kiv, label, "/notify");

  await ask(kiv, win, label);
  const text = await promptShown(kiv);
  assert.match(text, new RegExp(`127\\.0\\.0\\.1:${site.port} wants to`));
  assert.match(text, /Show notifications/);
  assert.equal(await title(kiv, label), "/notify", "the page waits for the answer");
  await clickAt(win, await pointAt(kiv, "[data-kiv-permission=allow]", UI_POPUP));
  await waitFor(async () => (await title(kiv, label)) === "notify:granted", { what: "the page allowed", timeout: INPUT_WAIT });
  await waitFor(async () => (await shownNotifications(session)).some(([s, b]) => s === "Kiv test" && b === "hello from the page"), {
    what: "the page's notification on the desktop",
  });

  // The answer holds for the site: asked again after a reload, the page has it at once.
  await kiv.eval("location.reload(); return true", label);
  await waitFor(async () => (await title(kiv, label).catch(() => "")) === "/notify", { what: "the page reloaded" });
  await ask(kiv, win, label);
  await waitFor(async () => (await title(kiv, label)) === "notify:granted", { what: "allowed without a prompt", timeout: INPUT_WAIT });
  assert.equal(await prompts(kiv), 1);

  // Its location is another question; Escape dismisses the prompt, which blocks.
  await kiv.eval("location.href = '/locate'; return true", label);
  await loaded(kiv, label, "/locate");
  await ask(kiv, win, label);
  assert.match(await promptShown(kiv), /Know your location/);
  await press("Escape");
  await waitFor(async () => (await title(kiv, label)) === "locate:1", { what: "the page refused", timeout: INPUT_WAIT });
  await ask(kiv, win, label);
  await waitFor(async () => (await title(kiv, label)) === "locate:1" && (await prompts(kiv)) === 2, { what: "refused again without a prompt" });
});

test("in Russian: Block refuses a site, Allow lets another, each for itself", async (t) => {
  const site = await startSite(pages);
  const { kiv, win, tabs } = await startOn(t, site, [site.url("/locate"), site.url("/locate", "localhost")], { ru: true });
  const [first, second] = tabs.map((tab) => tab.id);
  await loaded(kiv, first, "/locate");

  await ask(kiv, win, first);
  const text = await promptShown(kiv);
  assert.match(text, new RegExp(`127\\.0\\.0\\.1:${site.port} запрашивает доступ:`));
  assert.match(text, /Ваше местоположение/);
  await clickAt(win, await pointAt(kiv, "[data-kiv-permission=block]", UI_POPUP));
  await waitFor(async () => (await title(kiv, first)) === "locate:1", { what: "the page refused", timeout: INPUT_WAIT });

  // Another site (another host) is asked of its own; allowed, it reads that no position is to be
  // had here (no location service), not that it was refused.
  await press("ctrl+2");
  await loaded(kiv, second, "/locate");
  await ask(kiv, win, second);
  assert.match(await promptShown(kiv), new RegExp(`localhost:${site.port} запрашивает доступ:`));
  await clickAt(win, await pointAt(kiv, "[data-kiv-permission=allow]", UI_POPUP));
  await waitFor(async () => (await title(kiv, second)) === "locate:2", { what: "the page allowed", timeout: INPUT_WAIT });
});
