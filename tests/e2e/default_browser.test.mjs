// The settings page's default-browser card in the real program, with the real pointer: on a
// desktop the program can't name it says why the settings did not open, in the desktop's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { bySelector, byText, clickOn, mainWindow } from "./lib/input.mjs";

const failureParts = (kiv) =>
  kiv.eval(`const box = document.querySelector("[data-kiv-default-apps-failure]");
    return box && [...box.children].map((p) => p.textContent);`);
const REASON = "(no default-applications settings program found: the desktop is not known (XDG_CURRENT_DESKTOP is not set))";

test("the System tab's default-browser button registers the browser and tells why the settings did not open, in English and Russian", async (t) => {
  const session = await makeSession();
  t.after(() => session.close());
  const kiv = await startKiv(session, { env: { XDG_CURRENT_DESKTOP: "" } });
  t.after(() => kiv.stop());
  const win = await mainWindow(kiv.proc.pid);
  await clickOn(kiv, win, bySelector('button[aria-label="Settings"]'), "the sidebar's settings button");
  await clickOn(kiv, win, bySelector('[data-testid="settings-tab-system"]'), "the System tab");
  const card = await waitFor(
    () => kiv.eval(`return [...document.querySelectorAll("div")].find((d) => d.textContent.startsWith("Default browser"))?.textContent ?? null`),
    { what: "the default-browser card" },
  );
  assert.match(card, /Open your desktop's settings to make Kiv your default browser/);
  await clickOn(kiv, win, byText("Open settings"), "the Open settings button");
  const told = await waitFor(() => failureParts(kiv), { what: "the failure under the card", timeout: 60000 });
  assert.deepEqual(told, ["Couldn't open the default-apps settings: open them yourself and choose Kiv there.", REASON]);
  assert.ok(existsSync(path.join(session.home, ".local/share/applications/com.kiv.browser.desktop")));

  // The language chosen on the General tab, with the pointer; the next attempt speaks it.
  await clickOn(kiv, win, bySelector('[data-testid="settings-tab-general"]'), "the General tab");
  await clickOn(kiv, win, byText("Русский"), "the Russian chip");
  await clickOn(kiv, win, bySelector('[data-testid="settings-tab-system"]'), "the System tab");
  await clickOn(kiv, win, byText("Открыть настройки"), "the Open settings button, in Russian");
  await waitFor(async () => (await failureParts(kiv))?.[0]?.startsWith("Не удалось"), { what: "the failure in Russian", timeout: 60000 });
  assert.deepEqual(await failureParts(kiv), ["Не удалось открыть настройки программ по умолчанию: открой их сам и выбери там Kiv.", REASON]);
});
