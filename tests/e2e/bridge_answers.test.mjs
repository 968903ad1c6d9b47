// The command bridge's answers as the interface gets them: whole and exact, whenever they come,
// and harmless to a document that has replaced the one that asked.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { buildDir, makeSession, startKiv, waitFor } from "./lib/kiv.mjs";
import { loopbackServer, testCertificate } from "./lib/loopback_https.mjs";

const binary = path.join(buildDir, "kiv-e2e-plugins");
const BODY = `ответ ${"é😀".repeat(300000)} end`;

async function start(t, handler) {
  const certificate = await testCertificate(t);
  const server = await loopbackServer(t, certificate, handler);
  const session = await makeSession();
  const kiv = await startKiv(session, {
    binary,
    env: { KIV_HTTP_ALLOW_HOSTS: "ai.test", KIV_TEST_TLS_CA_FILE: certificate.cert, KIV_TEST_CONNECT_TO: `127.0.0.1:${server.port}` },
  });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });
  return { kiv, server };
}

test("answers arrive whole and exact, values and errors alike", async (t) => {
  const { kiv } = await start(t, (req, res) => {
    if (req.url !== "/never") res.writeHead(200).end(BODY);
  });
  const now = await kiv.invoke("http.fetch", { url: "https://ai.test/now" });
  assert.equal(now.ok, true, now.error);
  assert.equal(Buffer.from(now.value.body, "base64").toString("utf8"), BODY);
  assert.deepEqual(await kiv.invoke("http.fetch", { url: "https://ai.test/never", timeoutMs: 300 }), {
    ok: false,
    error: "the request timed out after 300 ms",
  });
  assert.deepEqual(await kiv.invoke("no_such_command"), { ok: false, error: "Command no_such_command not found" });
});

// The engine reads messages in a JavaScript context of its own, which it drops after ten idle
// seconds and makes anew. Answers that come after that (AI requests timing out on a server that
// never answers) must leave the engine's contexts alone: answers built in the dropped one, and
// the program's last hold on it let go, tore the engine's string tables and crashed the program.
test("answers that come after the engine has dropped its idle context leave the program standing", async (t) => {
  let closed = 0;
  const { kiv, server } = await start(t, (req, res) => res.on("close", () => closed++));
  const N = 200;
  for (let round = 0; round < 3; round++) {
    const before = { seen: server.seen.length, closed };
    await kiv.eval(`window.__late = [];
      for (let i = 0; i < ${N}; i++)
        window.__kivIpc.invoke("http.fetch", { url: "https://ai.test/r${round}/" + i, timeoutMs: 16000 + i })
          .then(() => {}, (e) => window.__late.push(e));
      return true;`);
    // Nothing talks to the program while the requests wait: the time-outs have answered once
    // the requests at the server have been given up.
    await waitFor(() => server.seen.length > before.seen && closed - before.closed >= server.seen.length - before.seen, {
      what: "the requests to time out",
      timeout: 60000,
    });
    // Then bursts of calls with objects for arguments, whose keys the engine adds to the string
    // table of its new context.
    const burst = `const calls = [];
      for (let i = 0; i < 300; i++)
        calls.push(window.__kivIpc.invoke("webview_exists", { label: "x" + i, ["k" + Math.random()]: { ["a" + Math.random()]: [i, { ["c" + i]: "v" + Math.random() }] } }));
      await Promise.all(calls);`;
    await waitFor(
      () =>
        kiv.eval(`${burst}
          return window.__late.length === ${N} && window.__late.every((e) => /^the request timed out after 16\\d\\d\\d ms$/.test(e));`),
      { what: `round ${round}'s late answers` },
    );
    for (let k = 0; k < 10; k++) await kiv.eval(`${burst} return true;`);
  }
  assert.equal(kiv.proc.signalCode, null);
});

test("calls still pending when the interface reloads answer into nothing; the new document's own calls work", async (t) => {
  let answered = 0;
  const { kiv, server } = await start(t, (req, res) => {
    setTimeout(() => {
      res.writeHead(200).end("late");
      answered++;
    }, 3000);
  });
  await kiv.eval(`window.__asked = true;
    for (let i = 0; i < 5; i++) window.__kivIpc.invoke("http.fetch", { url: "https://ai.test/p" + i }).catch(() => {});
    setTimeout(() => location.reload(), 100);
    return true;`);
  await waitFor(() => server.seen.length === 5, { what: "the requests at the server" });
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && !!window.__kivIpc && !window.__asked"), {
    what: "the reloaded interface",
  });
  await waitFor(() => answered === 5, { what: "the server's late answers" });
  assert.deepEqual(await kiv.invoke("app.name"), { ok: true, value: "Kiv" });
});
