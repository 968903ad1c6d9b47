// The test control itself: a client that goes while its scripts are still running leaves the
// program standing, and their answers go nowhere.
import { test } from "node:test";
import assert from "node:assert/strict";
import net from "node:net";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";

test("scripts still running when their control connection closes answer into nothing", async (t) => {
  const session = await makeSession();
  const kiv = await startKiv(session);
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  const other = net.createConnection(kiv.control.socketPath);
  await new Promise((resolve, reject) => other.on("connect", resolve).on("error", reject));
  // Scripts that never end, then the connection gone.
  for (let id = 1; id <= 3; id++) other.write(JSON.stringify({ id, op: "eval", webview: "main", js: "await new Promise(() => {})" }) + "\n");
  await waitFor(() => kiv.eval("return true"), { what: "the program to have read them" });
  await new Promise((resolve) => other.end(resolve));
  other.destroy();
  // A new document answers them ("the page was replaced"), to a client no longer there.
  await kiv.eval("setTimeout(() => location.reload(), 0); window.__old = true; return true;");
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && !!window.__kivIpc && !window.__old"), {
    what: "the reloaded interface",
  });
  assert.deepEqual(await kiv.invoke("app.name"), { ok: true, value: "Kiv" });
});
