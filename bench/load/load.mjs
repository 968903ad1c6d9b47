// A heavy page's load in Kiv (its defaults, ad blocking off, glass off, both off), in a bare
// GTK 4 window with one WebKitGTK view of the same engine, in GNOME Web and in Chromium, in one
// run. The page: 2 MB of HTML in 200 stories, each with its picture (a PNG of its own address,
// so nothing comes from a cache), cards on opaque backgrounds and class names of every kind.
// A load is timed at the loopback server, from the page's request to the beacon its load event
// sends, so a program's own start and its way of being told the address count for nothing.
// Each round every program loads it once, in turns, so that all see the same load on the
// machine; the medians are printed as a Markdown table with each one's ratio to Kiv's defaults
// and to the bare view, beside the CPU the program's whole process tree used over the same
// span: the work a load costs, which the rest of the machine's load moves far less than its
// time (a program started with the address may still be finishing its own start in it; Kiv is
// running already).
//   KIV_BENCH_RUNS: rounds (default 7); KIV_BENCH_PROGRAMS: programs (default all of
//   "kiv,kiv-noblock,kiv-noglass,kiv-plain,bare,epiphany,chromium" that are installed);
//   KIV_BENCH_VERBOSE=1 prints every measurement on standard error; KIV_BENCH_BASELINE names the
//   kiv-e2e of another build, measured with its defaults beside ("Kiv, baseline").
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import http from "node:http";
import path from "node:path";
import { buildDir, makeSession, sleep, startKiv, waitFor } from "../../tests/e2e/lib/kiv.mjs";
import { processTree } from "../../tests/e2e/lib/procs.mjs";
import { chromiumFlags, engineEnv, gradientPng, stopTree, ticksUsedMs, treeTicksLater } from "../lib/programs.mjs";

const rounds = Number(process.env.KIV_BENCH_RUNS || 7);
const verbose = !!process.env.KIV_BENCH_VERBOSE;
const log = (...a) => verbose && console.error("[load]", ...a);

const STORIES = 200;

const WORDS = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore magna aliqua".split(" ");
const text = (n, seed) => Array.from({ length: n }, (_, i) => WORDS[(i * 7 + seed) % WORDS.length]).join(" ");

// About 2 MB: 200 stories of some 10 kB each.
function heavyPage(token) {
  const parts = [
    `<!doctype html><html><head><meta charset="utf-8"><title>heavy</title><style>
      body { margin: 0; font: 15px sans-serif; background: #f4f1ea; color: #222 }
      .story { background: #fff; margin: 12px auto; padding: 12px; max-width: 900px; border-radius: 6px }
      .story .title { font-size: 22px } .thumb { float: right; margin: 0 0 8px 8px }
      .tags li { display: inline-block; background: #eee; padding: 2px 6px; margin: 2px }
      .meta { color: #666 } .comment { border-top: 1px solid #ddd; padding: 4px 0 }
    </style></head><body><header class="site-header" id="top"><nav class="nav">` +
      Array.from({ length: 30 }, (_, i) => `<a class="nav-item nav-${i}" href="#s${i}">section ${i}</a>`).join("") +
      `</nav></header><main id="main" class="content">`,
  ];
  for (let s = 0; s < STORIES; s++) {
    const comments = Array.from(
      { length: 12 },
      (_, c) =>
        `<div class="comment c-${c}" data-id="${s}-${c}"><span class="who user-${(s + c) % 17}">user ${c}</span> <p class="body">${text(100, s + c)}</p></div>`,
    ).join("");
    parts.push(
      `<article class="story story-${s} ${s % 3 ? "plain" : "featured"}" id="s${s}" data-story="${s}">` +
        `<h2 class="title">${text(8, s)}</h2><img class="thumb" width="320" height="200" alt="" src="/pic/${s}.png?t=${token}">` +
        `<p class="lead">${text(120, s)}</p><ul class="tags">` +
        Array.from({ length: 6 }, (_, t) => `<li class="tag tag-${t}">${WORDS[(s + t) % WORDS.length]}</li>`).join("") +
        `</ul><div class="meta"><span class="author">author ${s}</span> <time>2026-01-${(s % 28) + 1}</time></div>` +
        `<section class="comments">${comments}</section></article>`,
    );
  }
  parts.push(
    `</main><footer class="site-footer">footer</footer><script>
      addEventListener("load", () => { const i = new Image(); i.src = "/loaded?t=${token}"; });
    </script></body></html>`,
  );
  return parts.join("\n");
}

const png = gradientPng(320, 200);
const asked = new Map(); // token -> the time the page was asked for
const loaded = new Map(); // token -> the time its load event's beacon came
// The process tree of the program loading now, and for each load its tree's clock ticks when
// the page was asked for and when the beacon came.
let loading = null;
const ticksAsked = new Map();
const ticksLoaded = new Map();
const server = http.createServer((req, res) => {
  const u = new URL(req.url, "http://x");
  const token = u.searchParams.get("t");
  if (u.pathname === "/heavy") {
    asked.set(token, performance.now());
    ticksAsked.set(token, treeTicksLater(loading));
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.setHeader("cache-control", "no-store");
    return res.end(heavyPage(token));
  }
  if (u.pathname.startsWith("/pic/")) {
    res.setHeader("content-type", "image/png");
    return res.end(png);
  }
  if (u.pathname === "/loaded") {
    loaded.set(token, performance.now());
    const root = loading;
    ticksLoaded.set(token, ticksAsked.get(token).then((earlier) => treeTicksLater(root, earlier)));
    res.setHeader("content-type", "image/gif");
    return res.end();
  }
  res.writeHead(404).end();
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const pageUrl = (token) => `http://127.0.0.1:${server.address().port}/heavy?t=${token}`;
log(`page of ${(heavyPage("x").length / 1e6).toFixed(2)} MB`);

let tokens = 0;
async function timedLoad(name, open) {
  const token = `${name}-${++tokens}`;
  const done = await open(pageUrl(token));
  try {
    await waitFor(() => loaded.has(token), { what: `${name}'s load`, timeout: 120000, interval: 20 });
    // Read before the program's processes end.
    await ticksLoaded.get(token);
  } finally {
    await done();
  }
  const ms = loaded.get(token) - asked.get(token);
  const cpu = ticksUsedMs(await ticksAsked.get(token), await ticksLoaded.get(token));
  log(name, ms.toFixed(0), "ms,", cpu.toFixed(0), "ms of CPU");
  return { ms, cpu };
}

const desktop = await makeSession();
const engine = await engineEnv(desktop.env);
// The rendering Kiv picks for itself on a machine without a GPU, given to the bare view too.
const software = existsSync("/dev/dri") ? {} : { GSK_RENDERER: "cairo", GDK_DEBUG: "gl-disable", WEBKIT_DISABLE_COMPOSITING_MODE: "1" };


// A program started with the address, a fresh profile every time, ended once the page loaded.
function external(file, args = []) {
  return async (url) => {
    const home = mkdtempSync(path.join(tmpdir(), "kiv-load-"));
    const env = {
      ...desktop.env,
      ...engine,
      HOME: home,
      XDG_DATA_HOME: path.join(home, ".local/share"),
      XDG_CONFIG_HOME: path.join(home, ".config"),
      XDG_CACHE_HOME: path.join(home, ".cache"),
    };
    const proc = spawn(file, [...args(home), url], { env, stdio: ["ignore", "ignore", verbose ? "inherit" : "ignore"] });
    loading = proc.pid;
    proc.done = new Promise((r) => proc.on("exit", r));
    return async () => {
      await stopTree(proc);
      rmSync(home, { recursive: true, force: true, maxRetries: 5 });
    };
  };
}

// Kiv: one running program; each load a tab of its own made with the switches, then closed.
const TAB = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
let kiv = null;
let baseline = null;
let baselineSession = null;
const kivTab = (glass, adblock, which = () => kiv) => async (url) => {
  const kiv = which();
  loading = kiv.proc.pid;
  const made = await kiv.invoke("webview_create", { label: TAB, url, x: 0, y: 0, width: 1280, height: 820, glass, adblock, proxy: false });
  if (!made.ok) throw new Error(made.error);
  return async () => {
    await kiv.invoke("webview_destroy", { label: TAB });
  };
};

const bareBinary = path.join(buildDir, "bench/startup/bare-webview");
const programs = {
  kiv: { title: "Kiv (defaults)", open: kivTab(true, true), kiv: true },
  "kiv-noblock": { title: "Kiv, ad blocking off", open: kivTab(true, false), kiv: true },
  "kiv-noglass": { title: "Kiv, glass off", open: kivTab(false, true), kiv: true },
  "kiv-plain": { title: "Kiv, both off", open: kivTab(false, false), kiv: true },
  "kiv-baseline": {
    title: "Kiv, baseline (defaults)",
    available: !!process.env.KIV_BENCH_BASELINE,
    open: kivTab(true, true, () => baseline),
  },
  bare: {
    title: "bare GTK 4 + WebKitGTK view",
    available: existsSync(bareBinary),
    open: (url) => {
      const proc = spawn(bareBinary, [url, "--load"], { env: { ...desktop.env, ...engine, ...software }, stdio: "ignore" });
      loading = proc.pid;
      proc.done = new Promise((r) => proc.on("exit", r));
      return async () => stopTree(proc);
    },
  },
  epiphany: { title: "GNOME Web", available: existsSync("/usr/bin/epiphany"), open: external("/usr/bin/epiphany", () => ["--private-instance"]) },
  chromium: { title: "Chromium", available: existsSync("/usr/bin/chromium"), open: external("/usr/bin/chromium", chromiumFlags) },
};
const wanted = (process.env.KIV_BENCH_PROGRAMS || Object.keys(programs).join(","))
  .split(",")
  .filter((n) => programs[n] && (programs[n].kiv || programs[n].available));

try {
  if (wanted.some((n) => programs[n].kiv)) {
    kiv = await startKiv(desktop, { env: engine });
    // The ad filter is in place before the first tab.
    await kiv.waitForStderr(/^\[kiv\] ad filter (compiled|loaded)/, { timeout: 60000 });
    // One load the engine warms up on, not counted.
    await timedLoad("kiv-warm-up", kivTab(false, false));
  }
  if (wanted.includes("kiv-baseline")) {
    // A session of its own: in Kiv's, the second program would hand its start to the first.
    baselineSession = await makeSession();
    baseline = await startKiv(baselineSession, { env: engine, binary: process.env.KIV_BENCH_BASELINE });
    await timedLoad("kiv-baseline-warm-up", kivTab(false, false, () => baseline));
  }
  const times = Object.fromEntries(wanted.map((n) => [n, []]));
  for (let r = 0; r < rounds; r++) {
    for (const name of wanted) {
      times[name].push(await timedLoad(name, programs[name].open));
      await sleep(500);
    }
  }
  const median = (a) => {
    const s = [...a].sort((x, y) => x - y);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  };
  const med = Object.fromEntries(wanted.map((n) => [n, median(times[n].map((t) => t.ms))]));
  const cpu = Object.fromEntries(wanted.map((n) => [n, median(times[n].map((t) => t.cpu))]));
  console.log(`\nHeavy page (${(heavyPage("x").length / 1e6).toFixed(1)} MB of HTML, ${STORIES} pictures): load event, median of ${rounds} rounds\n`);
  console.log("| | load event | against Kiv's defaults | against the bare view | CPU, whole tree | CPU against the bare view |");
  console.log("|---|---|---|---|---|---|");
  for (const n of wanted) {
    const vsKiv = med.kiv ? `${(med[n] / med.kiv).toFixed(2)} ×` : "";
    const vsBare = med.bare ? `${(med[n] / med.bare).toFixed(2)} ×` : "";
    const cpuVsBare = cpu.bare ? `${(cpu[n] / cpu.bare).toFixed(2)} ×` : "";
    console.log(`| ${programs[n].title} | ${(med[n] / 1000).toFixed(2)} s | ${vsKiv} | ${vsBare} | ${(cpu[n] / 1000).toFixed(2)} s | ${cpuVsBare} |`);
  }
  if (verbose) console.error(JSON.stringify(times));
} finally {
  if (kiv) await kiv.stop();
  if (baseline) await baseline.stop();
  if (baselineSession) await baselineSession.close();
  server.close();
  await desktop.close();
}
