// The interface's HTTP fetch through the real bridge: allow-listed names reach a loopback
// server (every connection goes there), cookies persist, and refusals never connect.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { buildDir, makeSession, startKiv } from "./lib/kiv.mjs";
import { loopbackServer, testCertificate } from "./lib/loopback_https.mjs";

const binary = path.join(buildDir, "kiv-e2e-plugins");

const text = (answer) => Buffer.from(answer.value.body, "base64").toString("utf8");

test("http.fetch goes only to allowed hosts and keeps cookies", async (t) => {
  const certificate = await testCertificate(t);
  const server = await loopbackServer(t, certificate, (req, res, body) => {
    if (req.url === "/login") {
      res.writeHead(200, { "set-cookie": "sid=s1; Path=/; Secure; HttpOnly; Max-Age=600" }).end("in");
    } else if (req.url === "/off") {
      res.writeHead(302, { location: "https://evil.test/steal" }).end();
    } else {
      res.writeHead(200, { "content-type": "application/json" }).end(
        JSON.stringify({ host: req.headers.host, cookie: req.headers.cookie ?? null, method: req.method, body }),
      );
    }
  });
  const session = await makeSession();
  const kiv = await startKiv(session, {
    binary,
    env: {
      KIV_HTTP_ALLOW_HOSTS: "suggest.test,api.test",
      KIV_TEST_TLS_CA_FILE: certificate.cert,
      KIV_TEST_CONNECT_TO: `127.0.0.1:${server.port}`,
    },
  });
  t.after(async () => {
    await kiv.stop();
    await session.close();
  });

  const login = await kiv.invoke("http.fetch", { url: "https://suggest.test/login" });
  assert.equal(login.ok, true, login.error);
  assert.equal(login.value.status, 200);

  const echo = await kiv.invoke("http.fetch", {
    url: "https://suggest.test/echo?q=kiv",
    method: "POST",
    headers: [["content-type", "application/json"]],
    body: '{"q":"кив"}',
  });
  assert.equal(echo.ok, true, echo.error);
  assert.deepEqual(JSON.parse(text(echo)), { host: "suggest.test", cookie: "sid=s1", method: "POST", body: '{"q":"кив"}' });
  const other = await kiv.invoke("http.fetch", { url: "https://api.test/echo" });
  assert.equal(JSON.parse(text(other)).cookie, null);

  const before = server.seen.length;
  for (const url of ["http://suggest.test/echo", "https://suggest.test.evil.test/", "https://suggest.test@evil.test/"]) {
    const r = await kiv.invoke("http.fetch", { url });
    assert.equal(r.ok, false, url);
    assert.match(r.error, /^request refused: /);
  }
  const off = await kiv.invoke("http.fetch", { url: "https://suggest.test/off" });
  assert.deepEqual(off, { ok: false, error: "redirect request refused: https://evil.test/steal is not on the HTTP allow-list" });
  assert.deepEqual(server.seen.slice(before), ["suggest.test /off"]);
});
