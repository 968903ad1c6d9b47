// The settings page's default-browser card in the real program, with the real pointer: on a
// desktop the program can't name it says why the settings did not open, in the desktop's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { bySelector, byText, clickOn, mainWindow } from "./lib/input.mjs";

test("the System tab's default-browser button registers the browser and tells why the settings did not open", async (t) => {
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
  const told = await waitFor(
    () => kiv.eval(`return document.querySelector("[data-kiv-default-apps-failure]")?.textContent ?? null`),
    { what: "the failure under the card", timeout: 60000 },
  );
  assert.equal(
    told,
    "Couldn't open the settings: no default-applications settings program found: the desktop is not known (XDG_CURRENT_DESKTOP is not set)",
  );
  assert.ok(existsSync(path.join(session.home, ".local/share/applications/com.kiv.browser.desktop")));
});
