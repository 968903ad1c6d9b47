// The program and a real keyring on the test's own session bus: a locked one, one whose prompt
// nobody answers, and one with no default keyring at all. The prompts are the keyring's own
// windows, answered (or not) with the real keyboard.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import {
  execFileAsync,
  keyringPrompts,
  lockKeyring,
  makeSession,
  onboardingDoneScript,
  startKiv,
  waitFor,
  windowsNamedKeyring,
} from "./lib/kiv.mjs";
import { click, mainWindow } from "./lib/input.mjs";
import { assertPagesFit, tunnelPopupPages } from "./lib/popup.mjs";
import { installWithFakeXray, xrayStarts as starts } from "./lib/tunnel.mjs";

const OLD_ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const UI = "kiv-ui-popup";
const ok = { ok: true, value: null };
const xdotool = (...args) => execFileAsync("xdotool", args.map(String));

// The keyring's prompts are windows of their own, so the main one is brought back in front first.
async function clickElement(kiv, win, selector, webview = "main") {
  await xdotool("windowactivate", "--sync", win).catch(() => {});
  await click(kiv, win, selector, webview);
}

const secretCalls = async (kiv) => (await kiv.calls()).filter((c) => c.cmd.startsWith("secret."));

// The interface's records as an earlier run left them, laid down before its script reads them.
const records = (byKey) =>
  onboardingDoneScript +
  Object.entries(byKey)
    .map(([key, state]) => `localStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(JSON.stringify({ state, version: 0 }))});`)
    .join("");

// The keyring's prompt, once it is on screen, given the keyboard.
async function prompt(session) {
  const [id] = await waitFor(async () => {
    const shown = await keyringPrompts(session);
    return shown.length > 0 && shown;
  }, { what: "the keyring's prompt", timeout: 60000 });
  await xdotool("windowactivate", "--sync", id).catch(() => {});
  return id;
}

// Opens the tunnel pop-up from its toolbar button, as a user does, unless it is open.
async function openTunnelPopup(kiv, win) {
  if (!(await kiv.webviews()).some((v) => v.label === UI)) await clickElement(kiv, win, 'button[aria-label="Kiv VPN"]');
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && !!document.querySelector('a.tog')", UI), {
    what: "the tunnel pop-up",
    timeout: 30000,
  });
}

async function flipTunnelSwitch(kiv, win) {
  await openTunnelPopup(kiv, win);
  await clickElement(kiv, win, "a.tog", UI);
}

// The tunnel pop-up's text once it says what is expected; another window taking the focus
// closes the pop-up, so it is opened again whenever it is gone.
const popupSays = (kiv, win, pattern, what) =>
  waitFor(
    async () => {
      await openTunnelPopup(kiv, win);
      return pattern.test(await popupText(kiv));
    },
    { what, timeout: 30000 },
  );

const popupText = (kiv) => kiv.eval("return document.readyState === 'complete' ? document.body.innerText : ''", UI).catch(() => "");

test("a keyring locked at start keeps the tunnel's id: the switch says so, and the id is used once unlocked", async (t) => {
  const session = await makeSession();
  const log = path.join(session.root, "xray.log");
  const binary = installWithFakeXray(session.root);
  const env = { KIV_FAKE_XRAY_LOG: log };
  // An earlier run kept its id in the keyring; the desktop has locked it since.
  const earlier = await startKiv(session, { binary, env });
  assert.deepEqual(await earlier.invoke("secret.set", { key: "kiv-vpn-id", value: OLD_ID }), ok);
  await earlier.stop();
  await lockKeyring(session);

  // This run (in Russian, whose texts are the longest) starts with the switch stored on, so it
  // needs the id at once; the user turns the keyring's prompt away.
  const kiv = await startKiv(session, {
    binary,
    env: { ...env, KIV_TEST_UI_PRELUDE: records({ "kiv-privacy": { adblock: true, vpn: true }, "kiv-locale": { locale: "ru" } }) },
  });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  const win = await mainWindow(kiv.proc.pid);
  await prompt(session);
  await xdotool("key", "Escape");
  await waitFor(async () => (await keyringPrompts(session)).length === 0, { what: "the prompt to go" });

  await popupSays(kiv, win, /Связка ключей заблокирована — разблокируйте и включите снова/, "the pop-up to say the keyring is locked");
  assert.match(await popupText(kiv), /Включить защиту/);
  assert.deepEqual((await secretCalls(kiv)).map((c) => c.cmd), ["secret.get"], "nothing was written over the id");
  assert.deepEqual(starts(log), []);

  // Switched on again, the keyring asks again; this time the user unlocks it.
  await flipTunnelSwitch(kiv, win);
  await prompt(session);
  await xdotool("type", "--delay", 20, session.keyringPassword);
  await xdotool("key", "Return");
  await kiv.waitForStderr("[kiv] vpn started (socks 127.0.0.1:10808)", { timeout: 20000 });
  assert.deepEqual(starts(log).map((s) => s.id), [OLD_ID]);
  assert.deepEqual((await secretCalls(kiv)).map((c) => c.cmd), ["secret.get", "secret.get"]);
  assert.deepEqual(await kiv.invoke("secret.get", { key: "kiv-vpn-id" }), { ok: true, value: OLD_ID });
  await popupSays(kiv, win, /Защита включена/, "the switch to come on");
  // Every page the pop-up showed, its bottom note included, fits inside its card.
  await assertPagesFit(assert, kiv, await tunnelPopupPages(kiv));
  assert.deepEqual(kiv.glibComplaints(), []);
});

test("an AI key that the locked keyring kept back is read again when the panel next opens", async (t) => {
  const session = await makeSession();
  const earlier = await startKiv(session);
  assert.deepEqual(await earlier.invoke("secret.set", { key: "kiv-ai-key-groq", value: "gsk-kept" }), ok);
  await earlier.stop();
  await lockKeyring(session);

  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  const win = await mainWindow(kiv.proc.pid);
  // The sidebar's AI button, which stays in its place while the panel opens and closes.
  const aiButton = '[data-testid="sidebar"] button:has(.lucide-sparkles)';
  const setupCard = () => kiv.eval(`return !!document.querySelector('[data-testid="ai-panel"]') &&
    document.querySelector('[data-testid="ai-panel"]').innerText.includes("Set up your AI provider")`);

  // Opening the panel asks for the keys; the user turns the prompt away, and the panel has none.
  await clickElement(kiv, win, aiButton);
  await prompt(session);
  await xdotool("key", "Escape");
  await waitFor(async () => (await keyringPrompts(session)).length === 0, { what: "the prompt to go" });
  assert.equal(await waitFor(setupCard, { what: "the panel without a key" }), true);
  assert.deepEqual((await secretCalls(kiv)).map((c) => c.args.key), ["kiv-ai-key-groq"]);

  // Opened again, it asks again; unlocked, the key is there and the panel is ready.
  await clickElement(kiv, win, aiButton);
  await waitFor(async () => !(await kiv.eval(`return !!document.querySelector('[data-testid="ai-panel"]')`)), {
    what: "the panel to close",
    timeout: 30000,
  });
  await clickElement(kiv, win, aiButton);
  await prompt(session);
  await xdotool("type", "--delay", 20, session.keyringPassword);
  await xdotool("key", "Return");
  await waitFor(async () => (await kiv.eval(`return !!document.querySelector('[data-testid="ai-panel"]')`)) && !(await setupCard()), {
    what: "the panel to be ready with the key",
  });
  assert.deepEqual((await secretCalls(kiv)).filter((c) => c.cmd !== "secret.get"), [], "no key was written");
  assert.deepEqual(kiv.glibComplaints(), []);
});

// An answer within a second is the demand here, not a speed figure: without it the commands
// wait on the keyring as long as its prompt stays up, which may be for ever.
test("a keyring prompt nobody answers holds up no other command; the secret calls answer after 20 s", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  assert.deepEqual(await kiv.invoke("secret.set", { key: "kiv-vpn-id", value: OLD_ID }), ok);
  await lockKeyring(session);

  await kiv.eval(`window.__secretAnswers = [];
    for (let i = 0; i < 10; i++)
      window.__kivIpc.invoke("secret.get", { key: "kiv-vpn-id" }).then(
        (value) => window.__secretAnswers.push({ ok: true, value }),
        (error) => window.__secretAnswers.push({ ok: false, error: String(error) }));
    return true;`);
  await prompt(session);

  const within = async (what, call, ms = 1000) => {
    const started = Date.now();
    const answer = await Promise.race([call, new Promise((r) => setTimeout(() => r("no answer"), ms))]);
    assert.notEqual(answer, "no answer", `${what} answered within ${ms} ms`);
    return { answer, ms: Date.now() - started };
  };
  const tab = await within(
    "webview_create",
    kiv.invoke("webview_create", {
      label: "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a", url: "http://127.0.0.1:9/page", x: 0, y: 300, width: 400, height: 300,
      glass: false, adblock: true, proxy: false,
    }),
  );
  assert.deepEqual(tab.answer, ok);
  const popup = await within("ui_popup_open", kiv.invoke("ui_popup_open", { html: "<p>pop-up</p>", x: 500, y: 60, width: 200, height: 100 }));
  assert.deepEqual(popup.answer, ok);
  const tunnel = await within("vpn_start", kiv.invoke("vpn_start", { uuid: "not an id" }));
  assert.deepEqual(tunnel.answer, { ok: false, error: "bad uuid" });
  assert.deepEqual(await kiv.eval("return window.__secretAnswers"), [], "the prompt is still unanswered");

  const answers = await waitFor(async () => {
    const a = await kiv.eval("return window.__secretAnswers");
    return a.length === 10 && a;
  }, { what: "the secret calls to answer", timeout: 40000 });
  assert.deepEqual(answers, Array(10).fill({ ok: false, error: "the keyring did not answer in 20 s" }));
  // The prompt stays for the user; unlocking there serves the next call.
  await prompt(session);
  await xdotool("type", "--delay", 20, session.keyringPassword);
  await xdotool("key", "Return");
  await waitFor(async () => (await keyringPrompts(session)).length === 0, { what: "the prompts to go" });
  assert.deepEqual(await kiv.invoke("secret.get", { key: "kiv-vpn-id" }), { ok: true, value: OLD_ID });
  assert.deepEqual(kiv.glibComplaints(), []);
});

test("a first start puts up no keyring prompt: the tunnel's id is made and kept when the tunnel is first switched on", async (t) => {
  // No login keyring, so no default one: the first write has the keyring ask for a new one.
  const session = await makeSession({ keyringPassword: "" });
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  const win = await mainWindow(kiv.proc.pid);
  // The update check comes four seconds after the interface mounted, after all it does at start.
  await waitFor(async () => (await kiv.calls()).some((c) => c.cmd === "updater.check"), { what: "the start-up to settle", timeout: 30000 });
  assert.deepEqual(await secretCalls(kiv), []);
  assert.deepEqual(await keyringPrompts(session), []);
  assert.deepEqual(await windowsNamedKeyring(session), []);

  // The first switch-on makes the id and keeps it: only now may the keyring ask.
  await flipTunnelSwitch(kiv, win);
  await prompt(session);
  const asked = (await secretCalls(kiv)).map((c) => [c.cmd, c.args.key]);
  assert.deepEqual(asked, [["secret.get", "kiv-vpn-id"], ["secret.set", "kiv-vpn-id"]]);
  await xdotool("key", "Escape");
  await waitFor(async () => (await keyringPrompts(session)).length === 0, { what: "the prompt to go" });
  assert.deepEqual(kiv.glibComplaints(), []);
});
