// The opener plug-in in the real program: a new-window link in the interface goes to the
// system's default program for its scheme, here a stand-in handler registered the way a
// desktop registers one (a desktop entry and mimeapps.list).
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { buildDir, makeSession, sleep, startKiv, waitFor } from "./lib/kiv.mjs";

const binary = path.join(buildDir, "kiv-e2e-plugins");

function installHandler(session) {
  const opened = path.join(session.root, "opened.txt");
  const script = path.join(session.root, "handler.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const apps = path.join(session.env.XDG_DATA_HOME, "applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    path.join(apps, "kiv-test-handler.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test handler\nExec=${script} %u\nNoDisplay=true\n` +
      "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/file;\n",
  );
  mkdirSync(session.env.XDG_CONFIG_HOME, { recursive: true });
  writeFileSync(
    path.join(session.env.XDG_CONFIG_HOME, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=kiv-test-handler.desktop\n" +
      "x-scheme-handler/mailto=kiv-test-handler.desktop\nx-scheme-handler/file=kiv-test-handler.desktop\n",
  );
  return () => (existsSync(opened) ? readFileSync(opened, "utf8").trim().split("\n") : []);
}

test("new-window links of the interface open in the system's default program", async (t) => {
  const session = await makeSession();
  const opened = installHandler(session);
  const kiv = await startKiv(session, { binary });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });

  // Clicks a link added to the interface's document; answers whether the click was cancelled.
  const click = (href, init = {}) =>
    kiv.eval(`const a = document.createElement("a");
      a.href = ${JSON.stringify(href)};
      a.target = "_blank";
      a.textContent = "link";
      document.body.append(a);
      const e = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...${JSON.stringify(init)} });
      a.dispatchEvent(e);
      a.remove();
      return e.defaultPrevented;`);

  assert.equal(await click("https://example.test/page?q=1"), true);
  assert.equal(await click("mailto:someone@example.test"), true);
  await waitFor(() => opened().length === 2, { what: "both links handed to the handler" });
  assert.deepEqual(opened(), ["https://example.test/page?q=1", "mailto:someone@example.test"]);

  // Not for the system: another scheme, or a click the interface keeps (Alt held).
  assert.equal(await click("file:///etc/passwd"), false);
  assert.equal(await click("https://example.test/alt", { altKey: true }), false);
  const refused = await kiv.invoke("opener.open_url", { url: "file:///etc/passwd" });
  assert.equal(refused.ok, false);
  assert.match(refused.error, /^not opened: file:\/\/\/etc\/passwd is not/);
  await sleep(500);
  assert.equal(opened().length, 2);
});
