// Opening a tab: from webview_create to its page-load-finished event, timed in the
// interface document as the interface sees it, beside a bare WebKitGTK program that adds a
// web view above its window's content and loads the same page. Prints medians of the runs
// and the ratio, all from one run. Not part of CI: run it with bench/webviews/run.sh.
import { spawn } from "node:child_process";
import http from "node:http";
import path from "node:path";
import { createInterface } from "node:readline";
import { makeSession, startKiv, buildDir } from "../../tests/e2e/lib/kiv.mjs";

const runs = Number(process.env.KIV_BENCH_RUNS || 20);
const body = `<!doctype html><html><head><title>bench</title><style>body{font:16px sans-serif}</style></head>
<body>${"<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>".repeat(50)}</body></html>`;
const server = http.createServer((req, res) => {
  res.setHeader("content-type", "text/html; charset=utf-8");
  res.setHeader("cache-control", "no-store");
  res.end(body);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const page = (tag, i) => `http://127.0.0.1:${server.address().port}/page?${tag}=${i}`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timeKiv() {
  const session = await makeSession();
  const kiv = await startKiv(session);
  const times = [];
  // One warm-up tab so both sides pay for the first web process alike.
  for (let i = 0; i <= runs; i++) {
    const ms = await kiv.eval(`
      const label = "b0000000-0000-4000-8000-${String(i).padStart(12, "0")}";
      let done;
      const finished = new Promise((r) => (done = r));
      const off = await window.__kivIpc.listen("kiv-page-load", (p) => { if (p.label === label && !p.loading) done(); });
      const t0 = performance.now();
      await window.__kivIpc.invoke("webview_create", { label, url: ${JSON.stringify(page("kiv", i))},
        x: 0, y: 40, width: 1000, height: 700, glass: false, adblock: true, proxy: false });
      await finished;
      const ms = performance.now() - t0;
      if (typeof off === "function") off();
      await window.__kivIpc.invoke("webview_destroy", { label });
      return ms;`);
    if (i > 0) times.push(ms);
    if (process.env.KIV_BENCH_VERBOSE) console.error("kiv", i, ms);
  }
  await kiv.stop();
  await session.close();
  return times;
}

async function timeBare() {
  const session = await makeSession();
  const proc = spawn(path.join(buildDir, "bench/webviews/bare-tab"), [], {
    env: session.env,
    stdio: ["pipe", "pipe", "ignore"],
  });
  const lines = createInterface({ input: proc.stdout });
  const times = [];
  // The first page is the warm-up, as on the program's side.
  let sent = 0;
  await new Promise((resolve) => {
    lines.on("line", (line) => {
      if (line !== "ready" && sent > 1) times.push(Number(line));
      if (sent <= runs) proc.stdin.write(page("bare", sent++) + "\n");
      else proc.stdin.end();
    });
    proc.on("exit", resolve);
  });
  await session.close();
  return times;
}

const kivTimes = await timeKiv();
const bareTimes = await timeBare();
server.close();
const k = median(kivTimes);
const b = median(bareTimes);
console.log(`webview_create to page loaded, median of ${kivTimes.length}: ${k.toFixed(1)} ms`);
console.log(`bare WebKitGTK web view, median of ${bareTimes.length}: ${b.toFixed(1)} ms`);
console.log(`ratio: ${(k / b).toFixed(2)}`);
