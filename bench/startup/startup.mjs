// Cold start and memory of the program beside a bare one-window, one-web-view program
// loading the same interface page. Prints medians of 10 runs and the ratios.
import { spawn } from "node:child_process";
import http from "node:http";
import { readFileSync } from "node:fs";
import path from "node:path";
import { makeSession, startKiv, waitFor, sleep, repo, buildDir } from "../../tests/e2e/lib/kiv.mjs";
import { treePss } from "../../tests/e2e/lib/procs.mjs";

const runs = Number(process.env.KIV_BENCH_RUNS || 10);
// The bare program gets the same files over loopback HTTP (module scripts don't load
// from file: URLs).
const dist = path.join(repo, "dist");
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };
const server = http.createServer((req, res) => {
  const file = path.join(dist, req.url === "/" ? "index.html" : decodeURIComponent(req.url.split("?")[0]));
  try {
    const body = readFileSync(file);
    res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const page = `http://127.0.0.1:${server.address().port}/index.html`;
const bare = path.join(buildDir, "bench/startup/bare-webview");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timeKiv(session) {
  const t0 = performance.now();
  const kiv = await startKiv(session);
  await waitFor(() => kiv.eval("return document.getElementById('root')?.childElementCount > 0"), { interval: 10 });
  const ms = performance.now() - t0;
  await sleep(1500);
  const mb = treePss(kiv.proc.pid);
  await kiv.stop();
  return { ms, mb };
}

async function timeBare(session) {
  const t0 = performance.now();
  const p = spawn(bare, [page, "--stay"], { env: session.env, stdio: ["ignore", "ignore", "pipe"] });
  let err = "";
  p.stderr.on("data", (d) => (err += d));
  await waitFor(() => err.includes("mounted"), { interval: 5 });
  const ms = performance.now() - t0;
  await sleep(1500);
  const mb = treePss(p.pid);
  p.kill();
  await new Promise((r) => p.on("exit", r));
  return { ms, mb };
}

const session = await makeSession();
const k = [], b = [];
for (let i = 0; i < runs; i++) {
  k.push(await timeKiv(session));
  b.push(await timeBare(session));
}
await session.close();
server.close();
const km = median(k.map((x) => x.ms)), bm = median(b.map((x) => x.ms));
const kp = median(k.map((x) => x.mb)), bp = median(b.map((x) => x.mb));
console.log(`cold start to interface mounted, median of ${runs}: kiv ${km.toFixed(0)} ms, bare ${bm.toFixed(0)} ms, ratio ${(km / bm).toFixed(2)}`);
console.log(`process tree PSS: kiv ${kp.toFixed(0)} MB, bare ${bp.toFixed(0)} MB, ratio ${(kp / bp).toFixed(2)}`);
