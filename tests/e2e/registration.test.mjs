import { test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdirSync, readFileSync, symlinkSync } from "node:fs";
import path from "node:path";
import { makeSession, startKiv, e2eBinary } from "./lib/kiv.mjs";

// The program laid out as make install lays it out under prefix: the executable in lib/kiv,
// the command bin/kiv linked to it. Answers the command.
function installUnder(prefix) {
  mkdirSync(path.join(prefix, "lib/kiv/resources"), { recursive: true });
  mkdirSync(path.join(prefix, "bin"), { recursive: true });
  copyFileSync(e2eBinary, path.join(prefix, "lib/kiv/kiv"));
  symlinkSync("../lib/kiv/kiv", path.join(prefix, "bin/kiv"));
  return path.join(prefix, "bin/kiv");
}

// Starts the program through the command of an install under the session's folder named
// folder. Answers the program, its command and where register_browser writes the entry.
async function startInstalled(t, folder) {
  const session = await makeSession();
  const command = installUnder(path.join(session.root, folder));
  const kiv = await startKiv(session, { binary: command });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  return { kiv, command, entry: path.join(session.home, ".local/share/applications/com.kiv.browser.desktop") };
}

test("register_browser from an installed copy names the installed command", async (t) => {
  const { kiv, command, entry: entryFile } = await startInstalled(t, "usr local");
  assert.deepEqual(await kiv.invoke("register_browser"), { ok: true, value: null });
  const entry = readFileSync(entryFile, "utf8");
  assert.ok(entry.includes(`\nExec="${command}" %u\n`), entry);
});

test("register_browser refuses a path that no desktop entry can start, and writes none", async (t) => {
  const { kiv, command, entry } = await startInstalled(t, "100% kiv");
  const answer = await kiv.invoke("register_browser");
  assert.equal(answer.ok, false);
  assert.match(answer.error, /holds a "%"/);
  assert.ok(answer.error.includes(command), answer.error);
  assert.equal(existsSync(entry), false);
});
