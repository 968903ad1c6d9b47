// The AI panel in the real program: a message typed into it reaches a shared chat endpoint (a
// loopback HTTPS server under an allow-listed name) through the shell's HTTP fetch and its reply
// shows; an API key typed in settings lands in the keyring, never in local storage, and is read
// back from there at the next start.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import path from "node:path";
import { mkdirSync, rmSync } from "node:fs";
import { buildDir, execFileAsync, makeSession, onboardingDoneScript, screenshot, startKiv, waitFor } from "./lib/kiv.mjs";
import { activeMainWindow, click as pointerClick, clickStill, xdotool } from "./lib/input.mjs";
import { loopbackServer, testCertificate } from "./lib/loopback_https.mjs";

const binary = path.join(buildDir, "kiv-e2e-plugins");
const ENDPOINT = "https://ai.test/v1/chat";
const REPLY = "Hello from the loopback <b>not bold</b>";
const KEY = "sk-e2e-7f3a9c";
const PANEL = '[data-testid="ai-panel"]';

// The AI record laid down before the interface reads it: the shared endpoint in use, and a
// provider whose model the request must carry.
const aiRecord = JSON.stringify({
  state: { provider: "openai", model: "gpt-4o", useShared: true, sharedEndpoint: ENDPOINT },
  version: 0,
});
const prelude = `${onboardingDoneScript}
try { if (localStorage.getItem("kiv-ai") === null) localStorage.setItem("kiv-ai", ${JSON.stringify(aiRecord)}); } catch {}`;

// Clicks an element of the interface; waits for it to be there first.
async function click(kiv, selector) {
  await waitFor(
    () =>
      kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
        if (!e) return false;
        e.click();
        return true;`),
    { what: `the element ${selector}` },
  );
}

// Types into a React-controlled field as an input event would, through the native value setter.
async function fill(kiv, selector, text) {
  await waitFor(
    () =>
      kiv.eval(`const e = document.querySelector(${JSON.stringify(selector)});
        if (!e || e.disabled) return false;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(e, ${JSON.stringify(text)});
        e.dispatchEvent(new Event("input", { bubbles: true }));
        return true;`),
    { what: `the field ${selector}` },
  );
}

// Null until the interface has drawn it: it draws once its start-up question is answered, which
// may be after its document has loaded.
const pageArea = (kiv) =>
  kiv.eval(`const r = document.querySelector("[data-kiv-webview-host]")?.getBoundingClientRect();
    return r ? { x: Math.round(r.left), width: Math.round(r.width) } : null;`);

async function allLocalStorage(kiv) {
  return kiv.eval("return Object.keys(localStorage).map((k) => k + '=' + localStorage.getItem(k)).join('\\n')");
}

// A session whose programs have a loopback HTTPS server answering with handler for their shared
// endpoint; each start() begins a program in it, and every one is stopped when the test ends.
async function startAtEndpoint(t, handler) {
  const certificate = await testCertificate(t);
  const server = await loopbackServer(t, certificate, handler);
  const session = await makeSession();
  const env = {
    KIV_HTTP_ALLOW_HOSTS: "ai.test",
    KIV_TEST_TLS_CA_FILE: certificate.cert,
    KIV_TEST_CONNECT_TO: `127.0.0.1:${server.port}`,
    KIV_TEST_UI_PRELUDE: prelude,
  };
  const programs = [];
  t.after(async () => {
    for (const p of programs) await p.stop();
    await session.close();
  });
  const start = async () => {
    const kiv = await startKiv(session, { binary, env });
    programs.push(kiv);
    return kiv;
  };
  return { start };
}

test("the panel asks the shared endpoint; a key set in settings lives in the keyring", async (t) => {
  const requests = [];
  const { start } = await startAtEndpoint(t, (req, res, body) => {
    requests.push({ url: req.url, headers: req.headers, body: JSON.parse(body) });
    res.writeHead(200, { "content-type": "application/json" }).end(
      JSON.stringify({ choices: [{ message: { role: "assistant", content: REPLY } }] }),
    );
  });
  let kiv = await start();

  assert.equal(await kiv.eval(`return document.querySelector('${PANEL}') === null`), true);
  const before = await waitFor(() => pageArea(kiv), { what: "the page area" });
  await click(kiv, '[data-tooltip$="(Ctrl+J)"]');
  // At the right end of the window, its width taken from the page area, once it has slid in.
  await waitFor(
    async () => {
      const panel = await kiv.eval(`const r = document.querySelector('${PANEL}')?.getBoundingClientRect();
        return r ? { width: Math.round(r.width), left: Math.round(r.left), right: Math.round(r.right), inner: innerWidth } : null;`);
      const area = await pageArea(kiv);
      // The page area now ends where the panel begins, short only by its own margin.
      const gap = panel && area ? panel.left - (area.x + area.width) : -1;
      return !!area && panel?.width === 340 && panel.right === panel.inner && area.width < before.width && gap >= 0 && gap <= 16;
    },
    { what: "the panel beside the page area", timeout: 30000 },
  );
  await fill(kiv, `${PANEL} input`, "  Hello Kiv  ");
  await kiv.eval(`document.querySelector('${PANEL} input').dispatchEvent(
    new KeyboardEvent("keydown", { key: "Enter", code: "Enter", bubbles: true, cancelable: true }));
    return true;`);

  await waitFor(() => requests.length === 1, { what: "the request at the shared endpoint" });
  const [request] = requests;
  assert.equal(request.url, "/v1/chat");
  assert.equal(request.headers.host, "ai.test");
  assert.equal(request.headers["content-type"], "application/json");
  assert.equal(request.headers.authorization, undefined);
  assert.deepEqual(Object.keys(request.body), ["model", "messages", "temperature", "max_tokens"]);
  assert.equal(request.body.model, "gpt-4o");
  assert.deepEqual(
    request.body.messages.map((m) => m.role),
    ["system", "user"],
  );
  assert.match(request.body.messages[0].content, /^You are Kiv, /);
  assert.equal(request.body.messages[1].content, "Hello Kiv");

  const bubbles = await waitFor(
    async () => {
      const b = await kiv.eval(
        `return [...document.querySelectorAll('${PANEL} [data-role]')].map((e) => [e.dataset.role, e.textContent])`,
      );
      return b.length === 2 ? b : null;
    },
    { what: "the reply bubble" },
  );
  assert.deepEqual(bubbles, [
    ["user", "Hello Kiv"],
    ["assistant", REPLY],
  ]);
  assert.equal(await kiv.eval(`return document.querySelector('${PANEL} [data-role] b') === null`), true);

  // The settings button of the panel, then the AI tab's key field, as a user goes there.
  await click(kiv, '[data-testid="ai-settings"]');
  await click(kiv, '[data-testid="settings-tab-ai"]');
  await fill(kiv, '[data-testid="ai-key"]', KEY);
  await waitFor(async () => (await kiv.invoke("secret.get", { key: "kiv-ai-key-openai" })).value === KEY, {
    what: "the key in the keyring",
  });
  assert.doesNotMatch(await allLocalStorage(kiv), new RegExp(KEY));

  // Read back from the keyring at the next start.
  await kiv.stop();
  kiv = await start();
  await click(kiv, '[data-testid="settings-tab-ai"]');
  await waitFor(async () => (await kiv.eval(`return document.querySelector('[data-testid="ai-key"]')?.value ?? null`)) === KEY, {
    what: "the key read back into the settings field",
  });
  assert.doesNotMatch(await allLocalStorage(kiv), new RegExp(KEY));
});

// The bubbles of the panel's conversation, as [role, text].
const bubbles = (kiv) =>
  kiv.eval(`return [...document.querySelectorAll('${PANEL} [data-role]')].map((e) => [e.dataset.role, e.textContent])`);

async function send(kiv, text) {
  await fill(kiv, `${PANEL} input`, text);
  await kiv.eval(`document.querySelector('${PANEL} input').dispatchEvent(
    new KeyboardEvent("keydown", { key: "Enter", code: "Enter", bubbles: true, cancelable: true }));
    return true;`);
}

test("a model served on this machine, entered in the settings, answers the panel; plain http elsewhere stays refused", async (t) => {
  const requests = [];
  const server = http.createServer((req, res) => {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      requests.push({ url: req.url, headers: req.headers, body: JSON.parse(body) });
      res.writeHead(200, { "content-type": "application/json" }).end(
        JSON.stringify({ choices: [{ message: { role: "assistant", content: "Hello from this machine" } }] }),
      );
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const endpoint = `http://127.0.0.1:${server.address().port}/v1/chat/completions`;
  const session = await makeSession();
  // The shipped program's own allow-list and fetch: nothing in the environment admits the server.
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });

  await click(kiv, '[data-tooltip$="(Ctrl+J)"]');
  await click(kiv, '[data-testid="ai-settings"]');
  await click(kiv, '[data-testid="settings-tab-ai"]');
  // Off at first: the field for the endpoint comes with the switch.
  await click(kiv, 'button[role="switch"][aria-label="Use built-in Kiv AI"][aria-checked="false"]');
  await fill(kiv, '[data-testid="ai-endpoint"]', endpoint);
  await send(kiv, "Hello");
  await waitFor(() => requests.length === 1, { what: "the request at the loopback endpoint" });
  assert.equal(requests[0].url, "/v1/chat/completions");
  assert.equal(requests[0].headers.authorization, undefined);
  assert.equal(requests[0].body.messages.at(-1).content, "Hello");
  await waitFor(async () => (await bubbles(kiv)).length === 2, { what: "the reply bubble" });
  assert.deepEqual(await bubbles(kiv), [
    ["user", "Hello"],
    ["assistant", "Hello from this machine"],
  ]);

  // Plain http to another machine stays refused; and once the setting names it, the loopback
  // server is out of reach again.
  await fill(kiv, '[data-testid="ai-endpoint"]', "http://ai.example.org/v1/chat/completions");
  await send(kiv, "Again");
  const error = await waitFor(
    () =>
      kiv.eval(
        `return document.querySelector('${PANEL} [role="alert"]')?.textContent ?? null`,
      ),
    { what: "the refusal in the panel" },
  );
  assert.equal(error, "Couldn't reach Kiv AI: request refused: http://ai.example.org/v1/chat/completions is not an https URL");
  const direct = await kiv.invoke("http.fetch", { url: endpoint, method: "POST", body: "{}" });
  assert.equal(direct.ok, false);
  assert.match(direct.error, /^request refused: /);
  assert.equal(requests.length, 1);
});

test("a service's failures are told in the interface's language, without its markup, and the unanswered messages keep a mark", async (t) => {
  const answers = [
    [500, "text/html", "<!doctype html><html><head><title>500 Internal Server Error</title></head><body><h1>Oops</h1></body></html>"],
    [200, "text/plain", "upstream busy, try later"],
  ];
  const { start } = await startAtEndpoint(t, (req, res) => {
    const [status, type, body] = answers.shift();
    res.writeHead(status, { "content-type": type }).end(body);
  });
  const kiv = await start();
  const win = await activeMainWindow(kiv.proc.pid);
  const alert = () => kiv.eval(`return document.querySelector('${PANEL} [role="alert"]')?.textContent ?? null`);
  const marked = () => kiv.eval(`return [...document.querySelectorAll('${PANEL} [data-role][data-failed]')].map((e) => e.textContent)`);
  // The panel slides in: its field is clicked once it stands still.
  const sendTyped = async (text) => {
    await clickStill(kiv, win, `${PANEL} input`);
    await waitFor(() => kiv.eval(`return document.activeElement === document.querySelector('${PANEL} input:not([disabled])')`), {
      what: "the panel's field to take the keys",
    });
    await xdotool("type", "--delay", 20, text);
    await xdotool("key", "Return");
  };

  await pointerClick(kiv, win, '[data-tooltip$="(Ctrl+J)"]');
  await sendTyped("Hi");
  await waitFor(async () => (await alert()) === "Kiv AI answered 500", { what: "the status, without the page it came with" });
  assert.deepEqual(await marked(), ["Hi"]);
  assert.equal(await kiv.eval(`return document.querySelector('${PANEL} [data-kiv-not-answered]')?.textContent`), "Not answered");

  await sendTyped("Again");
  await waitFor(async () => (await alert()) === "Kiv AI sent a reply that isn't JSON", { what: "the reply that isn't JSON" });
  assert.deepEqual(await marked(), ["Hi", "Again"]);

  // The language chosen in the settings, with the pointer: the panel speaks it at once.
  await clickStill(kiv, win, '[data-testid="ai-settings"]');
  await clickStill(kiv, win, '[data-testid="settings-tab-general"]');
  await waitFor(() => kiv.eval(`return [...document.querySelectorAll("button")].some((b) => b.textContent === "Русский")`), { what: "the language chips" });
  const chip = await kiv.eval(`const b = [...document.querySelectorAll("button")].find((b) => b.textContent === "Русский");
    b.setAttribute("data-kiv-test-ru", ""); return true;`);
  assert.ok(chip);
  await clickStill(kiv, win, "[data-kiv-test-ru]");
  await waitFor(async () => (await alert()) === "Kiv AI прислал ответ не в формате JSON", { what: "the failure in Russian" });
  assert.deepEqual(
    await kiv.eval(`return [...document.querySelectorAll('${PANEL} [data-kiv-not-answered]')].map((e) => e.textContent)`),
    ["Без ответа", "Без ответа"],
  );

  // Read on screen in each theme: the text stands out from its box by a wide margin of lightness.
  const shots = path.join(buildDir, `ai-failure-${process.pid}`);
  t.after(() => rmSync(shots, { recursive: true, force: true }));
  mkdirSync(shots, { recursive: true });
  const contrast = async (theme) => {
    const box = await kiv.eval(`const r = document.querySelector('${PANEL} [role="alert"]').getBoundingClientRect();
      return { x: Math.round(r.left) + 4, y: Math.round(r.top) + 3, width: Math.round(r.width) - 8, height: Math.round(r.height) - 6 };`);
    const shot = await screenshot(kiv.proc.pid, path.join(shots, `${theme}.png`));
    const { stdout } = await execFileAsync("convert", [shot, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage",
      "-colorspace", "gray", "-format", "%[fx:maxima-minima]", "info:"]);
    return Number(stdout.trim());
  };
  await waitFor(async () => (await contrast("dark")) > 0.4, { what: "the failure legible in the dark theme" });
  await clickStill(kiv, win, '[data-testid="settings-tab-appearance"]');
  await waitFor(() => kiv.eval(`const b = [...document.querySelectorAll("button")].find((b) => b.textContent.includes("Светлая"));
    if (b) b.setAttribute("data-kiv-test-light", ""); return !!b;`), { what: "the light theme's card" });
  await clickStill(kiv, win, "[data-kiv-test-light]");
  await waitFor(() => kiv.eval(`return document.documentElement.dataset.theme === "light"`), { what: "the light theme" });
  await waitFor(async () => (await contrast("light")) > 0.4, { what: "the failure legible in the light theme" });
});
