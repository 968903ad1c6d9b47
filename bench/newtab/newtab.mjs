// The new-tab page at rest and typing on it, beside a bare GTK 4 window with one WebKitGTK view
// (bench/startup/bare.cpp) showing a still page of the same kind, in one run:
//   - the process tree's CPU (utime + stime from /proc/<pid>/stat) over ten idle seconds on the
//     new-tab page, twenty seconds after the start: window focused, another window focused, and
//     the window minimised; the web processes' share (the interface's, as no page is open) apart;
//   - 26 keys typed into the address field at 25 keys a second with real key presses (one xdotool
//     reading commands from a pipe, each key written at its time): how long after its press each
//     key is drawn (the first animation frame after the field has it), on the new-tab page and on
//     a loaded web page; and Enter -> the interface's webview_create (new tab) or webview_navigate;
//   - a hundred rounds of Ctrl+T, an address and Enter at 25 keys a second: how long after the
//     last key the hundredth tab's webview_create comes, and whether every tab got its address.
// The bare program types into a text field of its page. Prints medians as a Markdown table. Not
// part of make test: bench/newtab/run.sh. KIV_BENCH_RUNS sets the rounds (default 3),
// KIV_BENCH_ROUNDTRIPS the Ctrl+T rounds (default 100), KIV_BENCH_ONLY the parts to run (a comma
// list of idle, keys and trips; all by default), KIV_BENCH_VERBOSE=1 prints each figure.
import { spawn, execFile } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { promisify } from "node:util";
import { buildDir, makeSession, sleep, startKiv, waitFor } from "../../tests/e2e/lib/kiv.mjs";
import { processTree } from "../../tests/e2e/lib/procs.mjs";
import { idleCpu } from "../lib/programs.mjs";

const run = promisify(execFile);
const rounds = Number(process.env.KIV_BENCH_RUNS || 3);
const tripCount = Number(process.env.KIV_BENCH_ROUNDTRIPS || 100);
const parts = new Set((process.env.KIV_BENCH_ONLY || "idle,keys,trips").split(",").map((p) => p.trim()));
const measures = (part) => parts.has(part);
const verbose = !!process.env.KIV_BENCH_VERBOSE;
const log = (...a) => verbose && console.error("[newtab]", ...a);
const IDLE_SECONDS = 10;
const IDLE_FROM_START_MS = 20000;
const KEY_MS = 40;
const TRIPS_WAIT_MS = 120000;

// Pages of the loopback server; /still is the bare program's page: a headline, some text and a
// text field, the new-tab page's kind of content without its motion.
const stillPage = `<!doctype html><html><head><meta charset="utf-8"><title>still</title>
<style>body{font:15px sans-serif;margin:6rem auto;max-width:760px;background:#1b1917;color:#eee}
h1{font-size:68px;font-weight:600;margin:0}input{font:13px sans-serif;width:100%;height:2rem;margin-top:2rem}</style></head>
<body><div id="root"><h1>Welcome to the web</h1><p>${"A paragraph of text under the headline. ".repeat(12)}</p>
<input id="field" autocomplete="off"></div>
<script>
const drawn = [];
const field = document.getElementById("field");
field.addEventListener("input", () => {
  const len = field.value.length;
  requestAnimationFrame(() => drawn.push({ len, t: Date.now() }));
});
field.addEventListener("keydown", (e) => {
  if (e.key === "Enter") fetch("/drawn", { method: "POST", body: JSON.stringify(drawn.splice(0)) });
});
</script></body></html>`;
const webPage = (n) => `<!doctype html><html><head><meta charset="utf-8"><title>page ${n}</title></head>
<body><h1>Page ${n}</h1><p>${"Some text of a web page. ".repeat(40)}</p></body></html>`;

let drawnPost = null;
const server = http.createServer((req, res) => {
  res.setHeader("cache-control", "no-store");
  if (req.url === "/drawn" && req.method === "POST") {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      drawnPost?.(JSON.parse(body));
      res.writeHead(204).end();
    });
    return;
  }
  res.setHeader("content-type", "text/html; charset=utf-8");
  res.end(req.url === "/still" ? stillPage : webPage(req.url));
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `127.0.0.1:${server.address().port}`;

// Laid down in the interface before its script: when each change of a text field is drawn, and
// when the interface sends the commands that open or navigate a tab's page.
const prelude = `(() => {
  window.__bench = { drawn: [], sent: [] };
  document.addEventListener("input", (e) => {
    const el = e.target;
    if (!(el instanceof HTMLInputElement)) return;
    const len = el.value.length;
    requestAnimationFrame(() => window.__bench.drawn.push({ len, t: Date.now() }));
  }, true);
  const channel = window.webkit?.messageHandlers?.kiv;
  if (!channel) return;
  const post = channel.postMessage;
  channel.postMessage = function (message) {
    try {
      const call = JSON.parse(message);
      if (call.cmd === "webview_create" || call.cmd === "webview_navigate")
        window.__bench.sent.push({ cmd: call.cmd, url: call.args?.url, t: Date.now() });
    } catch {}
    return post.call(this, message);
  };
})();`;

// Rendering as the program chooses it on this machine (src/shell/rendering_choice.cpp), so that
// the bare program paints the way Kiv does.
function renderingEnv() {
  let gpu = false;
  try {
    gpu = readdirSync("/dev/dri").some((f) => f.startsWith("renderD"));
  } catch {}
  if (gpu || process.env.LIBGL_ALWAYS_SOFTWARE) return {};
  return { GSK_RENDERER: "cairo", GDK_DEBUG: "gl-disable", WEBKIT_DISABLE_COMPOSITING_MODE: "1" };
}

const xdotool = async (...args) => (await run("xdotool", args.map(String))).stdout.trim();

async function findWindow(root) {
  return waitFor(
    async () => {
      for (const pid of processTree(root)) {
        const ids = (await xdotool("search", "--onlyvisible", "--pid", pid).catch(() => "")).split("\n").filter(Boolean);
        if (ids.length) return ids[ids.length - 1];
      }
      return null;
    },
    { what: "the program's window", timeout: 60000 },
  );
}

// A second window to hand the focus to.
async function otherWindow() {
  const proc = spawn("xev", ["-geometry", "160x120+1420+860", "-name", "bench-other"], { stdio: "ignore" });
  const id = await waitFor(async () => (await xdotool("search", "--onlyvisible", "--name", "bench-other").catch(() => "")).split("\n")[0], {
    what: "the other window",
  });
  return { id, close: () => proc.kill() };
}

// One xdotool reading its commands from a pipe: each key goes out when it is written. Never with
// --clearmodifiers: it reads which modifiers are down from the X server, which under load has not
// yet taken in the releases xdotool itself queued, so it would press Ctrl again after Ctrl+T and
// leave it held, and the address's keys would land as shortcuts or out of place.
function keyboard() {
  const proc = spawn("xdotool", ["-"], { stdio: ["pipe", "ignore", "inherit"] });
  const names = { ".": "period", ":": "colon", "/": "slash", "-": "minus" };
  return {
    key(name) {
      proc.stdin.write(`key ${name}\n`);
      return Date.now();
    },
    char(c) {
      return this.key(names[c] ?? c);
    },
    close: () => new Promise((r) => (proc.stdin.end(), proc.on("exit", r))),
  };
}

// Types text at one key per KEY_MS; resolves with the time each key went out.
async function typeText(kb, text) {
  const sent = [];
  const start = performance.now();
  for (let i = 0; i < text.length; i++) {
    const due = start + i * KEY_MS;
    while (performance.now() < due) await sleep(Math.max(0, Math.min(5, due - performance.now())));
    sent.push(kb.char(text[i]));
  }
  return sent;
}

// Per key: how long after its press the field was first drawn holding it.
function latencies(sent, drawn, base = 0) {
  return sent.map((t, i) => {
    const d = drawn.find((x) => x.len >= base + i + 1 && x.t >= t);
    return d ? d.t - t : Infinity;
  });
}

const median = (xs) => {
  const v = xs.filter((x) => typeof x === "number" && !Number.isNaN(x)).sort((a, b) => a - b);
  if (!v.length) return NaN;
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
};
const maxOf = (xs) => xs.reduce((a, b) => Math.max(a, b), -Infinity);

const benchState = () => kivNow.eval("return window.__bench");
let kivNow = null;

async function roundKiv() {
  const session = await makeSession();
  const out = {};
  const t0 = Date.now();
  const kiv = (kivNow = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: prelude } }));
  const other = await otherWindow();
  const kb = keyboard();
  try {
    await waitFor(() => kiv.eval(`return !!document.querySelector('[data-testid="newtab-page"]')`), { what: "the new-tab page" });
    const win = await findWindow(kiv.proc.pid);
    await xdotool("windowactivate", "--sync", win);
    if (measures("idle")) {
      await sleep(Math.max(0, t0 + IDLE_FROM_START_MS - Date.now()));
      out.focused = await idleCpu(kiv.proc.pid, IDLE_SECONDS);
      log("kiv focused", JSON.stringify(out.focused));
      await xdotool("windowactivate", "--sync", other.id);
      await sleep(2000);
      out.unfocused = await idleCpu(kiv.proc.pid, IDLE_SECONDS);
      await xdotool("windowminimize", "--sync", win);
      await sleep(5000);
      out.hidden = await idleCpu(kiv.proc.pid, IDLE_SECONDS);
      log("kiv unfocused, hidden", JSON.stringify(out.unfocused), JSON.stringify(out.hidden));
      await xdotool("windowactivate", "--sync", win);
    }
    // Keys come to a page at rest, as after the rest's measures.
    await sleep(Math.max(3000, t0 + IDLE_FROM_START_MS - Date.now()));

    if (measures("keys")) {
      // 26 keys on the new-tab page, then Enter.
      const first = `${origin}/typed-on-newtab`.slice(0, 26);
      await typeLine(kiv, kb, first, out, "newtab", "webview_create");
      await waitFor(async () => (await kiv.webviews()).some((v) => v.uri?.includes(first.slice(origin.length))), {
        what: "the typed page",
      });
      await sleep(3000);
      const second = `${origin}/typed-on-a-page`.slice(0, 26);
      await typeLine(kiv, kb, second, out, "page", "webview_navigate");
      log("kiv typing", JSON.stringify(out));
      await sleep(3000);
    }

    if (measures("trips")) {
      // A hundred rounds of Ctrl+T, an address, Enter.
      const from = (await benchState()).sent.length;
      let last = 0;
      for (let i = 0; i < tripCount; i++) {
        kb.key("ctrl+t");
        await sleep(KEY_MS);
        await typeText(kb, `${origin}/r${i}`);
        await sleep(KEY_MS);
        last = kb.key("Return");
        await sleep(KEY_MS);
      }
      const wanted = Array.from({ length: tripCount }, (_, i) => `http://${origin}/r${i}`);
      // Keys that went astray open no tab for the last address: what did come is counted after a
      // while, and the lateness is then the wait's own, marked as such.
      const created = await waitFor(
        async () => {
          const s = (await benchState()).sent.slice(from).filter((c) => c.cmd === "webview_create");
          return s.some((c) => c.url === wanted[wanted.length - 1]) ? s : null;
        },
        { what: "the last round's tab", timeout: TRIPS_WAIT_MS },
      ).catch(async () => (await benchState()).sent.slice(from).filter((c) => c.cmd === "webview_create"));
      const lastTab = created.find((c) => c.url === wanted[wanted.length - 1]);
      out.tripsLate = lastTab ? lastTab.t - last : Infinity;
      const urls = new Set(created.map((c) => c.url));
      out.tripsRight = wanted.filter((u) => urls.has(u)).length;
      log("kiv trips", out.tripsLate, out.tripsRight);
    }
  } finally {
    await kb.close();
    other.close();
    await kiv.stop();
    await session.close();
  }
  log("kiv", JSON.stringify(out));
  return out;
}

// Ctrl+L, the text at 25 keys a second, Enter; latencies of its keys and Enter -> the command.
async function typeLine(kiv, kb, text, out, name, cmd) {
  kb.key("ctrl+l");
  await waitFor(() => kiv.eval(`return document.activeElement?.id === "kiv-omnibox"`), { what: "the address field's focus" });
  await sleep(500);
  const before = await benchState();
  const drawnFrom = before.drawn.length;
  const sentFrom = before.sent.length;
  const sent = await typeText(kb, text);
  await sleep(KEY_MS);
  const enter = kb.key("Return");
  const done = await waitFor(
    async () => {
      const s = await benchState();
      const c = s.sent.slice(sentFrom).find((x) => x.cmd === cmd);
      return c ? { s, c } : null;
    },
    { what: `${cmd} after Enter`, timeout: 60000 },
  );
  const lat = latencies(sent, done.s.drawn.slice(drawnFrom));
  out[`${name}Max`] = maxOf(lat);
  out[`${name}Median`] = median(lat);
  out[`${name}Late`] = lat.filter((x) => x > 50).length;
  out[`${name}Enter`] = done.c.t - enter;
  out[`${name}EnterAfterLast`] = done.c.t - sent[sent.length - 1];
}

const bareBinary = path.join(buildDir, "bench/startup/bare-webview");

async function roundBare() {
  const session = await makeSession();
  const out = {};
  const t0 = Date.now();
  const proc = spawn(bareBinary, [`http://${origin}/still`, "--stay"], {
    env: { ...session.env, ...renderingEnv() },
    stdio: ["ignore", "ignore", "ignore"],
  });
  const other = await otherWindow();
  const kb = keyboard();
  try {
    const win = await findWindow(proc.pid);
    await xdotool("windowactivate", "--sync", win);
    if (measures("idle")) {
      await sleep(Math.max(0, t0 + IDLE_FROM_START_MS - Date.now()));
      out.focused = await idleCpu(proc.pid, IDLE_SECONDS);
      await xdotool("windowactivate", "--sync", other.id);
      await sleep(2000);
      out.unfocused = await idleCpu(proc.pid, IDLE_SECONDS);
      await xdotool("windowminimize", "--sync", win);
      await sleep(5000);
      out.hidden = await idleCpu(proc.pid, IDLE_SECONDS);
      await xdotool("windowactivate", "--sync", win);
    }
    if (measures("keys")) {
      await sleep(3000);
      // The field takes the keyboard only now: a blinking caret repaints the window twice a second.
      kb.key("Tab");
      await sleep(1000);
      const posted = new Promise((r) => (drawnPost = r));
      const sent = await typeText(kb, `${origin}/typed-in-a-field`.slice(0, 26));
      await sleep(KEY_MS);
      kb.key("Return");
      const drawn = await posted;
      const lat = latencies(sent, drawn);
      out.pageMax = maxOf(lat);
      out.pageMedian = median(lat);
      out.pageLate = lat.filter((x) => x > 50).length;
    }
  } finally {
    await kb.close();
    other.close();
    proc.kill();
    await new Promise((r) => (proc.exitCode !== null ? r() : proc.on("exit", r)));
    await session.close();
  }
  log("bare", JSON.stringify(out));
  return out;
}

const kivRuns = [];
const bareRuns = [];
const haveBare = existsSync(bareBinary) && (measures("idle") || measures("keys"));
for (let r = 0; r < rounds; r++) {
  kivRuns.push(await roundKiv());
  if (haveBare) bareRuns.push(await roundBare());
}
server.close();

const pick = (runs, f) => median(runs.map(f));
const pct = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} %` : "—");
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : v === Infinity ? "never" : "—");
const num = (v) => (Number.isFinite(v) ? `${v}` : "—");
const rows = [
  ["idle", "idle CPU, whole tree, window focused", (o) => o.focused?.all, pct],
  ["idle", "idle CPU, web processes, window focused", (o) => o.focused?.web, pct],
  ["idle", "idle CPU, whole tree, another window focused", (o) => o.unfocused?.all, pct],
  ["idle", "idle CPU, web processes, another window focused", (o) => o.unfocused?.web, pct],
  ["idle", "idle CPU, whole tree, window minimised", (o) => o.hidden?.all, pct],
  ["idle", "idle CPU, web processes, window minimised", (o) => o.hidden?.web, pct],
  ["keys", "key pressed → drawn, new tab, slowest of 26", (o) => o.newtabMax, ms, true],
  ["keys", "key pressed → drawn, new tab, median", (o) => o.newtabMedian, ms, true],
  ["keys", "keys drawn later than 50 ms, new tab (of 26)", (o) => o.newtabLate, num, true],
  ["keys", "Enter → webview_create, new tab", (o) => o.newtabEnter, ms, true],
  ["keys", "key pressed → drawn, web page, slowest of 26", (o) => o.pageMax, ms],
  ["keys", "key pressed → drawn, web page, median", (o) => o.pageMedian, ms],
  ["keys", "keys drawn later than 50 ms, web page (of 26)", (o) => o.pageLate, num],
  ["keys", "Enter → webview_navigate, web page", (o) => o.pageEnter, ms, true],
  ["trips", `${tripCount} × (Ctrl+T, address, Enter): last key → last webview_create`, (o) => o.tripsLate, ms, true],
  ["trips", `${tripCount} × (Ctrl+T, address, Enter): tabs with their address`, (o) => o.tripsRight, num, true],
];
console.log(`Medians of ${rounds} rounds; CPU in per cent of one core over ${IDLE_SECONDS} s, ${IDLE_FROM_START_MS / 1000} s after the start.\n`);
console.log(`| | Kiv, new-tab page | bare GTK 4 + WebKitGTK window, still page |`);
console.log(`|---|---|---|`);
for (const [, label, f, fmt, kivOnly] of rows.filter(([part]) => measures(part)))
  console.log(`| ${label} | ${fmt(pick(kivRuns, f))} | ${kivOnly || !haveBare ? "—" : fmt(pick(bareRuns, f))} |`);
