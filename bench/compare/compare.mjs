// Kiv beside Chromium and GNOME Web (and a bare one-window, one-web-view program) in one run,
// the programs taking turns so that they all see the same load on the machine:
//   - exec with a URL -> that page loaded (its load event reaching our loopback server), with a
//     fresh profile and with a profile that exists already (a returning user);
//   - the process tree's proportional set size (smaps_rollup of every process) with that one tab,
//     and after five more tabs on five other sites;
//   - the process tree's CPU (utime + stime from /proc/<pid>/stat) over ten idle seconds with the
//     page loaded and the window focused, and again with the window minimised; idle begins 12 s
//     after the page loaded, once nothing happens any more (Kiv's logo breathes for 10 s after the
//     last activity, then rests), and minimised idle 5 s after the window was minimised.
// Prints the medians and Kiv's ratios to each peer as a Markdown table. Not part of make test:
// run it with bench/compare/run.sh (or make bench). KIV_BENCH_RUNS sets the rounds (default 5),
// KIV_BENCH_PROGRAMS the programs (default "kiv,chromium,epiphany,bare"), KIV_BENCH_VERBOSE=1
// prints every measurement on stderr.
import { spawn, execFile } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import http from "node:http";
import path from "node:path";
import { promisify } from "node:util";
import { makeSession, onboardingDoneScript, buildDir, sleep } from "../../tests/e2e/lib/kiv.mjs";
import { chromiumFlags, engineEnv, gradientPng, idleCpu, stopTree as stop } from "../lib/programs.mjs";
import { processTree as tree, treePss } from "../../tests/e2e/lib/procs.mjs";

const run = promisify(execFile);
const rounds = Number(process.env.KIV_BENCH_RUNS || 5);
const wanted = (process.env.KIV_BENCH_PROGRAMS || "kiv,chromium,epiphany,bare").split(",");
const verbose = !!process.env.KIV_BENCH_VERBOSE;
const IDLE_SECONDS = 10;
const SITES = 6;
const SETTLE_MS = 3000;
const IDLE_AFTER_LOAD_MS = 12000;
const MINIMISED_SETTLE_MS = 5000;
// Verbose lines carry the milliseconds since the last program was started.
let since = performance.now();
const stamp = () => (performance.now() - since).toFixed(0).padStart(6);
const log = (...a) => verbose && console.error("[compare]", stamp(), ...a);

const png = gradientPng(960, 640);
const loaded = new Map();
const waiters = new Map();
const page = (token) => `<!doctype html><html><head><meta charset="utf-8"><title>Site ${token}</title>
<style>body{font:16px sans-serif;margin:2em;max-width:60em}img{max-width:100%}</style></head>
<body onload="fetch('/loaded?${token}')"><h1>A page with a picture</h1>
<p>${"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ".repeat(12)}</p>
<img src="/picture.png?${token}" width="960" height="640" alt="">
<p>${"Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris. ".repeat(20)}</p></body></html>`;

// Six sites: one port on six loopback addresses, each address a site of its own.
const server = http.createServer((req, res) => {
  const [where, query = ""] = req.url.split("?");
  const token = decodeURIComponent(query);
  log("request", req.headers.host, req.url);
  res.setHeader("cache-control", "no-store");
  if (where === "/loaded") {
    if (!loaded.has(token)) loaded.set(token, performance.now());
    waiters.get(token)?.();
    res.writeHead(204).end();
  } else if (where === "/picture.png") {
    res.writeHead(200, { "content-type": "image/png" }).end(png);
  } else if (where === "/page") {
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" }).end(page(token));
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const port = server.address().port;
const extra = [];
for (let i = 2; i <= SITES; i++) {
  const s = http.createServer(server.listeners("request")[0]);
  await new Promise((resolve, reject) => {
    s.once("error", reject);
    s.listen(port, `127.0.0.${i}`, resolve);
  });
  extra.push(s);
}
const siteUrl = (site, token) => `http://127.0.0.${site}:${port}/page?${encodeURIComponent(token)}`;

function waitLoaded(token, timeout = 60000) {
  if (loaded.has(token)) return Promise.resolve(loaded.get(token));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      waiters.delete(token);
      reject(new Error(`no load event for ${token} within ${timeout} ms`));
    }, timeout);
    waiters.set(token, () => {
      clearTimeout(timer);
      waiters.delete(token);
      resolve(loaded.get(token));
    });
  });
}


async function xdotool(...args) {
  const { stdout } = await run("xdotool", args, { env: process.env });
  return stdout.trim();
}

// The program's top-level window: a visible window owned by a process of its tree.
async function findWindow(root, timeout = 20000) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    for (const pid of tree(root)) {
      try {
        const ids = (await xdotool("search", "--onlyvisible", "--pid", String(pid))).split("\n").filter(Boolean);
        if (ids.length) return ids[ids.length - 1];
      } catch {}
    }
    await sleep(100);
  }
  throw new Error("the program's window did not appear");
}

const kivBinary = path.join(buildDir, "kiv");
const kivE2e = path.join(buildDir, "kiv-e2e");

// How each program starts with a URL and how it opens one more in its running instance.
const programs = {
  kiv: {
    title: "Kiv",
    available: () => existsSync(kivBinary),
    start: (s, url, { warm } = {}) =>
      warm
        ? // The one earlier session skipped the first-run onboarding, as a returning user has.
          [kivE2e, [url], { KIV_TEST_CONTROL: path.join(s.root, "control.sock"), KIV_TEST_UI_PRELUDE: onboardingDoneScript }]
        : [kivBinary, [url], {}],
    open: (s, url) => [kivBinary, [url], {}],
    tabs: true,
  },
  chromium: {
    title: "Chromium",
    available: () => existsSync("/usr/bin/chromium"),
    start: (s, url) => ["/usr/bin/chromium", [...chromiumFlags(path.join(s.home, "chromium")), url], {}],
    open: (s, url) => ["/usr/bin/chromium", [...chromiumFlags(path.join(s.home, "chromium")), url], {}],
    tabs: true,
  },
  epiphany: {
    title: "GNOME Web",
    available: () => existsSync("/usr/bin/epiphany"),
    start: (s, url) => ["/usr/bin/epiphany", [url], {}],
    open: (s, url) => ["/usr/bin/epiphany", [url], {}],
    tabs: true,
  },
  bare: {
    title: "GTK 4 window with one WebKitGTK view",
    available: () => existsSync(path.join(buildDir, "bench/startup/bare-webview")),
    start: (s, url) => [path.join(buildDir, "bench/startup/bare-webview"), [url, "--stay"], {}],
    tabs: false,
  },
};

function launch(session, [file, args, env]) {
  const proc = spawn(file, args, { env: { ...session.env, ...session.engine, ...env }, stdio: ["ignore", "ignore", "pipe"] });
  proc.stderr.on("data", (d) => {
    if (verbose) for (const line of String(d).split("\n")) if (line) console.error(`${stamp()} ${line}`);
  });
  proc.done = new Promise((resolve) => proc.on("exit", resolve));
  return proc;
}


let tokens = 0;
// One desktop session for the whole run, as a user's login has: its D-Bus session bus (with the
// accessibility bus it starts on first use) and an unlocked keyring. A profile is a home folder
// of its own in it: a fresh one, or a copy of what an earlier session of the program left.
const desktop = await makeSession();
const engine = await engineEnv(desktop.env);
async function session(home) {
  const root = mkdtempSync(path.join(tmpdir(), "kiv-compare-"));
  const dir = path.join(root, "home");
  mkdirSync(dir, { recursive: true });
  // A lock that a killed helper left behind is no part of the profile.
  if (home) cpSync(home, dir, { recursive: true, filter: (f) => !/\/Singleton[^/]*$/.test(f) });
  const env = {
    ...desktop.env,
    HOME: dir,
    XDG_DATA_HOME: path.join(dir, ".local/share"),
    XDG_CONFIG_HOME: path.join(dir, ".config"),
    XDG_CACHE_HOME: path.join(dir, ".cache"),
  };
  return {
    root,
    home: dir,
    env,
    engine,
    async close() {
      try {
        rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {}
    },
  };
}

// One start: exec -> page loaded, then memory and idle CPU as asked.
async function measure(name, s, { idle = false, warm = false } = {}) {
  const p = programs[name];
  const token = `${name}-${++tokens}`;
  const t0 = (since = performance.now());
  const proc = launch(s, p.start(s, siteUrl(1, token), { warm }));
  const out = {};
  try {
    out.start = (await waitLoaded(token)) - t0;
    await sleep(SETTLE_MS);
    out.pss1 = treePss(proc.pid);
    if (idle) {
      const win = await findWindow(proc.pid);
      await sleep(Math.max(0, t0 + out.start + IDLE_AFTER_LOAD_MS - 1000 - performance.now()));
      await xdotool("windowactivate", "--sync", win).catch(() => {});
      await sleep(1000);
      out.idleFocused = (await idleCpu(proc.pid, IDLE_SECONDS)).all;
      await xdotool("windowminimize", "--sync", win).catch(() => {});
      // The engines put hidden pages to sleep over the first seconds.
      await sleep(MINIMISED_SETTLE_MS);
      out.idleHidden = (await idleCpu(proc.pid, IDLE_SECONDS)).all;
      await xdotool("windowactivate", "--sync", win).catch(() => {});
      await sleep(1000);
    }
    if (p.tabs && !warm) {
      for (let site = 2; site <= SITES; site++) {
        const t = `${token}-${site}`;
        const opener = launch(s, p.open(s, siteUrl(site, t)));
        await waitLoaded(t);
        await opener.done;
      }
      await sleep(SETTLE_MS);
      out.pss6 = treePss(proc.pid);
    }
  } finally {
    await stop(proc);
  }
  log(name, warm ? "warm-up" : "", JSON.stringify(out));
  return out;
}

const names = wanted.filter((n) => programs[n]?.available());
const median = (xs) => {
  const v = xs.filter((x) => typeof x === "number" && Number.isFinite(x)).sort((a, b) => a - b);
  if (!v.length) return NaN;
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
};

// A returning user's profile: what one earlier session left behind, copied afresh for every
// start so that no start inherits the one before it.
const profiles = {};
for (const name of names) {
  const s = await session();
  await measure(name, s, { warm: true });
  profiles[name] = s;
}

const results = Object.fromEntries(names.map((n) => [n, { fresh: [], returning: [] }]));
for (let r = 0; r < rounds; r++) {
  // Each round starts with another program, so none always runs right after the same one.
  const order = names.map((_, i) => names[(i + r) % names.length]);
  for (const name of order) {
    for (const kind of ["fresh", "returning"]) {
      const s = await session(kind === "fresh" ? null : profiles[name].home);
      try {
        results[name][kind].push(await measure(name, s, { idle: kind === "returning" && programs[name].tabs }));
      } catch (e) {
        console.error(`[compare] ${name}, ${kind} profile: ${e.message}`);
      }
      await s.close();
    }
  }
}
for (const s of Object.values(profiles)) await s.close();
await desktop.close();
server.close();
extra.forEach((s) => s.close());

const rows = [
  ["exec with a URL → page loaded, fresh profile", "fresh", "start", (v) => `${(v / 1000).toFixed(2)} s`],
  ["exec with a URL → page loaded, returning profile", "returning", "start", (v) => `${(v / 1000).toFixed(2)} s`],
  ["process-tree PSS, 1 tab (fresh profile)", "fresh", "pss1", (v) => `${v.toFixed(0)} MB`],
  ["process-tree PSS, 6 tabs on 6 sites (fresh profile)", "fresh", "pss6", (v) => `${v.toFixed(0)} MB`],
  ["process-tree PSS, 1 tab (returning profile)", "returning", "pss1", (v) => `${v.toFixed(0)} MB`],
  ["process-tree PSS, 6 tabs on 6 sites (returning profile)", "returning", "pss6", (v) => `${v.toFixed(0)} MB`],
  [`idle CPU over ${IDLE_SECONDS} s, page loaded, window focused`, "returning", "idleFocused", (v) => `${v.toFixed(1)} %`, false],
  [`idle CPU over ${IDLE_SECONDS} s, window minimised`, "returning", "idleHidden", (v) => `${v.toFixed(1)} %`, false],
];
const peers = names.filter((n) => n !== "kiv");
const head = ["", ...names.map((n) => programs[n].title), ...(names.includes("kiv") ? peers.map((n) => `Kiv / ${programs[n].title}`) : [])];
console.log(`Medians of ${rounds} rounds; idle CPU in per cent of one core, the whole process tree (a ratio of`);
console.log(`such small figures says nothing, so none is given).\n`);
console.log(`| ${head.join(" | ")} |`);
console.log(`|${head.map(() => "---").join("|")}|`);
for (const [label, kind, key, fmt, ratio = true] of rows) {
  const med = Object.fromEntries(names.map((n) => [n, median(results[n][kind].map((x) => x[key]))]));
  const cells = names.map((n) => (Number.isFinite(med[n]) ? fmt(med[n]) : "—"));
  const ratios = names.includes("kiv")
    ? peers.map((n) => {
        if (!ratio) return "—";
        const k = med.kiv, o = med[n];
        if (!Number.isFinite(k) || !Number.isFinite(o)) return "—";
        if (o < 0.05) return k < 0.05 ? "—" : "∞";
        return (k / o).toFixed(2);
      })
    : [];
  console.log(`| ${[label, ...cells, ...ratios].join(" | ")} |`);
}
