// A loopback HTTPS server with a certificate made by openssl for one test, for the programs
// whose HTTP client is told to trust it ($KIV_TEST_TLS_CA_FILE).
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import https from "node:https";
import { tmpdir } from "node:os";
import path from "node:path";
import { execFileAsync } from "./kiv.mjs";

// A folder of the test's own, removed when it ends, holding cert.pem and key.pem.
export async function testCertificate(t) {
  const dir = mkdtempSync(path.join(tmpdir(), "kiv-e2e-tls-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const cert = path.join(dir, "cert.pem");
  const key = path.join(dir, "key.pem");
  await execFileAsync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert,
  ]);
  return { dir, cert, tls: { key: readFileSync(key), cert: readFileSync(cert) } };
}

// Serves handler(req, res, body) on 127.0.0.1 at a free port; `seen` lists "host path" of
// every request.
export async function loopbackServer(t, certificate, handler) {
  const seen = [];
  const server = https.createServer(certificate.tls, (req, res) => {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      seen.push(`${req.headers.host} ${req.url}`);
      handler(req, res, body);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  t.after(() => server.close());
  return { seen, port, base: `https://127.0.0.1:${port}`, close: () => server.close() };
}
