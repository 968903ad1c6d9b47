// The stress run: the real program driven for a stretch of minutes by a seeded random mix of what
// a user and the pages do to it, with real keys and clicks (xdotool) where it matters and the
// test control elsewhere: tabs opened, switched and closed, pages that open windows, ad-heavy
// pages, downloads, AI requests that wait, time out or are cancelled on a slow server, the tunnel
// switched on and off with the stand-in Xray, pop-ups, the interface reloading while calls are
// pending, web processes killed under their tabs, crowds of answers that come after the engine
// has dropped its idle JavaScript context, and quiet stretches in which nothing talks to the
// program at all. Any crash, sanitizer report, GLib warning or critical, or a program that stops
// answering ends the run with status 1.
//
//   bash tests/stress/run.sh [build-dir] [minutes]      (make stress: build-asan, 20 minutes)
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { buildDir, execFileAsync, glibWarnings, makeSession, onboardingDoneScript, sleep, startKiv, waitFor } from "../e2e/lib/kiv.mjs";
import { crashReport, sanitizerReports } from "../e2e/lib/crashes.mjs";
import { activeMainWindow, clickAt, press, tabState, typeText } from "../e2e/lib/input.mjs";
import { loopbackServer, testCertificate } from "../e2e/lib/loopback_https.mjs";
import { processTree } from "../e2e/lib/procs.mjs";
import { fakeXray } from "../e2e/lib/tunnel.mjs";

const minutes = Number(process.env.KIV_STRESS_MINUTES || 20);
const seed = Number(process.env.KIV_STRESS_SEED || Date.now() % 1000000);
const binaryName = "kiv-e2e-plugins";

// A small seeded generator (mulberry32), so a run that finds something can be replayed.
let state = seed >>> 0;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const between = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));

const cleanups = [];
const scope = { after: (fn) => cleanups.push(fn) };
const counts = {};
const count = (what) => (counts[what] = (counts[what] ?? 0) + 1);
const findings = [];
const started = Date.now();
const elapsed = () => `${((Date.now() - started) / 1000).toFixed(0)}s`;
const log = (line) => console.log(`[stress ${elapsed()}] ${line}`);

const AD_HOSTS = ["ads.doubleclick.net", "pagead2.googlesyndication.com", "ib.adnxs.com", "cdn.taboola.com", "popads.net", "an.yandex.ru"];

// The site the tabs go to. Plain pages link to each other (some links open a window of their
// own), ad pages fill themselves with frames and windows of ad hosts, /busy spins for ever once
// loaded, /files/ are downloads, /slow takes its time.
function page(url) {
  const u = new URL(url, "http://x");
  const n = Number(u.searchParams.get("n") ?? 0);
  const links = [1, 2, 3].map((k) => `<p><a id="l${k}" href="/page?n=${n + k}">page ${n + k}</a></p>`).join("");
  const html = (title, body) => `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head><body>${body}</body></html>`;
  switch (u.pathname) {
    case "/page":
      return html(`Page ${n}`, `<h1>Page ${n}</h1>${links}
        <p><a id="blank" target="_blank" href="/page?n=${n + 100}">a window of its own</a></p>
        <p><button id="open" onclick="window.open('/page?n=${n + 200}')">window.open</button></p>
        <p><a id="download" href="/files/${n}.bin">download</a></p>
        <script>if (${n} % 3 === 0) history.pushState({}, "", "/page?n=${n}&pushed=1");</script>`);
    case "/ads":
      return html(`Ads ${n}`, `<h1>Ad-heavy page ${n}</h1>${links}
        <div class="ad-banner adsbygoogle" style="height:90px">ad</div>
        ${AD_HOSTS.map((h) => `<iframe src="http://${h}/frame?${n}" width="300" height="60"></iframe><img src="http://${h}/pixel.gif?${n}">`).join("")}
        <p><a id="blank" target="_blank" href="/ads?n=${n + 1}">more ads</a></p>
        <script>
          let round = 0;
          const churn = setInterval(() => {
            if (++round > 200) return clearInterval(churn);
            const f = document.createElement("iframe");
            f.src = "http://${AD_HOSTS[n % AD_HOSTS.length]}/rotate?" + round;
            document.body.appendChild(f);
            if (document.querySelectorAll("iframe").length > 12) document.querySelector("iframe").remove();
            window.open("http://popads.net/under?" + round);
            location.hash = "slot" + round;
            new Image().src = "http://${AD_HOSTS[(n + 1) % AD_HOSTS.length]}/beacon?" + round;
          }, 150);
        </script>`);
    case "/busy":
      return html("Busy", `<h1>Busy</h1><script>addEventListener("load", () => setTimeout(() => { for (;;) {} }, 300));</script>`);
    default:
      return html("Nothing", "nothing here");
  }
}

async function startSite() {
  const requests = { count: 0 };
  const server = http.createServer((req, res) => {
    requests.count++;
    const u = new URL(req.url, "http://x");
    if (u.pathname.startsWith("/files/")) {
      res.setHeader("content-type", "application/octet-stream");
      res.setHeader("content-disposition", `attachment; filename="stress-${path.basename(u.pathname)}"`);
      const chunks = between(1, 40);
      let sent = 0;
      const more = () => {
        if (res.destroyed) return;
        // Some downloads break off half way.
        if (sent === 20 && random() < 0.3) return res.destroy();
        if (sent++ >= chunks) return res.end();
        res.write(Buffer.alloc(16 * 1024, sent));
        setTimeout(more, 20);
      };
      return more();
    }
    if (u.pathname === "/slow") {
      res.setHeader("content-type", "text/html; charset=utf-8");
      res.write("<!doctype html><title>Slow</title><p>slow");
      return setTimeout(() => res.end(" page</p>"), between(2000, 15000));
    }
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(page(req.url));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  cleanups.push(() => {
    server.closeAllConnections?.();
    return new Promise((r) => server.close(r));
  });
  return { url: (p) => `http://127.0.0.1:${server.address().port}${p}`, requests };
}

// The AI endpoint: answers at once, after a while, after 150 s (past the fetch's own time-out), or
// never, or drops the connection.
async function startAiServer() {
  const certificate = await testCertificate(scope);
  const held = new Set();
  const server = await loopbackServer(scope, certificate, (req, res) => {
    count("ai server: requests");
    if (req.url.startsWith("/v1/never")) return held.add(res);
    const reply = () =>
      res.destroyed ||
      res.writeHead(200, { "content-type": "application/json" }).end(
        JSON.stringify({ choices: [{ message: { role: "assistant", content: `answer ${"é".repeat(between(1, 2000))}` } }] }),
      );
    const r = random();
    if (r < 0.3) return reply();
    if (r < 0.6) return setTimeout(reply, between(1000, 25000));
    if (r < 0.8) return setTimeout(reply, 150000);
    if (r < 0.9) return res.socket.destroy();
    held.add(res);
  });
  cleanups.push(() => held.forEach((r) => r.destroy()));
  return { certificate, server };
}

// The program as installed with the stand-in Xray beside it, so the tunnel can start.
function install(root) {
  const dir = path.join(root, "install");
  mkdirSync(path.join(dir, "resources"), { recursive: true });
  const exe = path.join(dir, binaryName);
  copyFileSync(path.join(buildDir, binaryName), exe);
  copyFileSync(fakeXray, path.join(dir, "resources/xray"));
  return exe;
}

const aiRecord = JSON.stringify({
  state: { provider: "openai", model: "gpt-4o", useShared: true, sharedEndpoint: "https://ai.test/v1/chat" },
  version: 0,
});
const prelude = `${onboardingDoneScript}
try { if (localStorage.getItem("kiv-ai") === null) localStorage.setItem("kiv-ai", ${JSON.stringify(aiRecord)}); } catch {}`;

let kiv;
let win;
let site;
let binary;
let startProgram;
let seen = 0;

// What the program has said since the last look that is a finding.
function scanStderr() {
  const text = kiv.stderr.slice(seen);
  const end = text.lastIndexOf("\n") + 1;
  seen += end;
  const fresh = text.slice(0, end);
  for (const line of [...sanitizerReports(fresh), ...glibWarnings(fresh)]) {
    findings.push(line);
    log(`FINDING: ${line}`);
  }
}

class Stop extends Error {}

// A script in a web view, given up after ms: a page may spin for ever (/busy does), and the
// interface's own answers are watched by the watchdog.
async function run(js, label = "main", ms = 15000) {
  let timer;
  const late = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`no answer from ${label} within ${ms} ms`)), ms)));
  try {
    return await Promise.race([kiv.eval(js, label), late]);
  } finally {
    clearTimeout(timer);
  }
}

async function checkAlive() {
  scanStderr();
  if (kiv.proc.exitCode !== null || kiv.proc.signalCode !== null) {
    await kiv.closed;
    scanStderr();
    const report = await crashReport({
      name: binaryName,
      binary: path.join(buildDir, binaryName),
      signal: kiv.proc.signalCode,
      stderr: kiv.stderr,
      folder: kiv.folder,
    });
    findings.push(report ?? `the program ended by itself (status ${kiv.proc.exitCode})`);
    log(`FINDING: ${findings.at(-1)}`);
    throw new Stop();
  }
}

// The program must keep answering: a main loop stuck for a minute is a finding, with where its
// threads stand.
async function backtrace() {
  const { stdout } = await execFileAsync("gdb", ["-batch", "-nx", "-iex", "set debuginfod enabled off", "-ex", "thread apply all bt", "-p", String(kiv.proc.pid)], {
    maxBuffer: 64 * 1024 * 1024,
  }).catch((err) => ({ stdout: String(err) }));
  return stdout;
}

async function watchdog() {
  try {
    await waitFor(() => kiv.eval("return true"), { timeout: 120000, what: "the program to answer" });
  } catch (e) {
    await checkAlive();
    findings.push(`the program stopped answering: ${e.message}\n${await backtrace()}`);
    log("FINDING: the program stopped answering");
    throw new Stop();
  }
}

// Waits for what an action brings about; one that never comes is counted, not a finding (a page
// may take its time), unless the program has ended or stopped answering meanwhile.
async function expect(fn, what, timeout = 20000) {
  try {
    return await waitFor(fn, { timeout, what, interval: 100 });
  } catch {
    count(`not seen in time: ${what}`);
    await checkAlive();
    return null;
  }
}

const tabs = async () => (await tabState(kiv))?.tabs ?? [];
const activeTab = async () => {
  const s = await tabState(kiv);
  return s?.tabs.find((t) => t.id === s.activeId) ?? null;
};

async function focusWindow() {
  await execFileAsync("xdotool", ["windowactivate", "--sync", win]).catch(() => {});
}

// A real Ctrl+L, the address typed and Return, as a user goes somewhere.
async function goTo(url) {
  await focusWindow();
  await press("ctrl+l");
  await expect(() => run(`return document.activeElement?.id === "kiv-omnibox"`), "the address field focused", 10000);
  await typeText(url);
  await press("Return");
}

// The window coordinates of an element of a tab's page, once the page shows.
async function pointInTab(label, selector) {
  const v = (await kiv.webviews()).find((w) => w.label === label);
  if (!v?.rect || !v.visible) return null;
  const at = await run(
      `const e = document.querySelector(${JSON.stringify(selector)});
       if (!e || document.readyState !== "complete") return null;
       const r = e.getBoundingClientRect();
       return r.width > 0 ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;`,
      label,
    )
    .catch(() => null);
  return at && { x: Math.round(v.rect.x + at.x), y: Math.round(v.rect.y + at.y) };
}

const addresses = () => [
  site.url(`/page?n=${between(0, 999)}`),
  site.url(`/ads?n=${between(0, 999)}`),
  site.url(`/ads?n=${between(0, 999)}`),
  site.url("/slow"),
  site.url("/busy"),
];

const actions = {
  async newTab() {
    const before = (await tabs()).length;
    if (before >= 12) return actions.closeTab();
    await focusWindow();
    await press("ctrl+t");
    await expect(async () => (await tabs()).length > before, "a new tab");
    await goTo(pick(addresses()));
  },
  async closeTab() {
    const before = (await tabs()).length;
    if (before <= 1) return actions.newTab();
    await focusWindow();
    await press("ctrl+w");
    await expect(async () => (await tabs()).length < before, "the tab closed");
  },
  async switchTab() {
    await focusWindow();
    await press(pick(["ctrl+Tab", "ctrl+shift+Tab", `ctrl+${between(1, 9)}`]));
  },
  async navigate() {
    await goTo(pick(addresses()));
  },
  // A click on a link that opens a window of its own, or on a button that calls window.open.
  async popUp() {
    const tab = await activeTab();
    if (!tab) return;
    const link = pick(["#blank", "#open"]);
    let at = await pointInTab(tab.id, link);
    if (!at) {
      await goTo(site.url(`/page?n=${between(0, 999)}`));
      at = await expect(() => pointInTab(tab.id, link), "a page with links", 15000);
    }
    if (!at) return count("pop-up: no link on screen");
    const before = (await tabs()).length;
    await focusWindow();
    await clickAt(win, at);
    await expect(async () => (await tabs()).length > before, "the window the page opened", 15000);
  },
  async download() {
    const tab = await activeTab();
    const at = tab && (await pointInTab(tab.id, "#download"));
    if (at) {
      await focusWindow();
      await clickAt(win, at);
    } else {
      await goTo(site.url(`/files/${between(0, 99)}.bin`));
    }
  },
  // The AI panel as a user uses it: the panel opened with its key, a message typed and sent.
  async askAi() {
    await focusWindow();
    const open = await run(`return !!document.querySelector('[data-testid="ai-panel"]')`).catch(() => false);
    if (!open) {
      await press("ctrl+j");
      if (!(await expect(() => run(`return !!document.querySelector('[data-testid="ai-panel"] input')`), "the AI panel", 10000))) return;
    }
    const box = await run(`const r = document.querySelector('[data-testid="ai-panel"] input')?.getBoundingClientRect();
      return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;`);
    if (!box) return;
    await clickAt(win, box);
    await typeText(`question ${between(1, 9999)}`);
    await press("Return");
  },
  async closeAiPanel() {
    await focusWindow();
    const open = await run(`return !!document.querySelector('[data-testid="ai-panel"]')`).catch(() => false);
    if (open) await press("ctrl+j");
  },
  // The interface's own fetch, straight: requests that time out, that are cancelled on the way,
  // and bodies read in two steps or never.
  async fetchDirect() {
    const rid = between(1000000, 9000000);
    const kind = pick(["timeout", "cancel", "send", "whole"]);
    const args = { rid, url: `https://ai.test/v1/direct?${rid}`, method: "POST", body: "{}" };
    const js = {
      timeout: `window.__kivIpc.invoke("http.fetch", ${JSON.stringify({ ...args, timeoutMs: between(200, 15000) })}).catch(() => {});`,
      cancel: `window.__kivIpc.invoke("http.fetch", ${JSON.stringify(args)}).catch(() => {});
        setTimeout(() => window.__kivIpc.invoke("http.fetch_cancel", { rid: ${rid} }).catch(() => {}), ${between(0, 3000)});`,
      send: `window.__kivIpc.invoke("http.fetch_send", ${JSON.stringify(args)}).then(
        () => ${random() < 0.5} ? window.__kivIpc.invoke("http.fetch_read_body", { rid: ${rid} }) : window.__kivIpc.invoke("http.fetch_cancel_body", { rid: ${rid} }),
        () => {}).catch(() => {});`,
      whole: `window.__kivIpc.invoke("http.fetch", ${JSON.stringify(args)}).catch(() => {});`,
    }[kind];
    count(`fetch: ${kind}`);
    await run(`${js} return true;`);
  },
  // A crowd of requests that time out after the engine has dropped its idle JavaScript context,
  // answered into a new one, which a burst of calls with object arguments then fills.
  async lateAnswers() {
    const n = between(20, 200);
    const after = between(11000, 16000);
    await run(`for (let i = 0; i < ${n}; i++)
        window.__kivIpc.invoke("http.fetch", { url: "https://ai.test/v1/never/" + i, timeoutMs: ${after} + i }).catch(() => {});
      return true;`);
    await sleep(after + n + 500);
    for (let k = 0; k < between(1, 8); k++)
      await run(`const calls = [];
        for (let i = 0; i < 200; i++)
          calls.push(window.__kivIpc.invoke("webview_exists", { label: "x" + i, ["k" + Math.random()]: { ["a" + i]: [i, "v" + Math.random()] } }).catch(() => {}));
        await Promise.all(calls);
        return true;`);
  },
  // Pending calls meet a new document: the interface reloads.
  async reloadInterface() {
    await run("setTimeout(() => location.reload(), 0); return true;").catch(() => {});
    await expect(() => run("return document.readyState === 'complete' && !!window.__kivIpc"), "the interface back after its reload", 90000);
  },
  // The tunnel switched on and off through the interface's bridge, with the stand-in Xray.
  async tunnel() {
    const on = random() < 0.6;
    await run(
      `window.__kivIpc.invoke(${JSON.stringify(on ? "vpn_start" : "vpn_stop")}, ${JSON.stringify(on ? { uuid: "0f8fad5b-d9cb-469f-a165-70867728950e" } : {})}).catch(() => {}); return true;`,
    );
  },
  // Native web views made and dropped straight through the commands, tunnelled ones among them,
  // with scripts, moves and zooms racing their close.
  async viewChurn() {
    const label = `stress-${between(1, 1e9)}`;
    const create = { label, url: pick(addresses()), x: between(0, 900), y: between(40, 600), width: between(1, 800), height: between(1, 600), glass: random() < 0.5, adblock: random() < 0.8, proxy: random() < 0.4 };
    await run(`const ipc = window.__kivIpc;
      const label = ${JSON.stringify(label)};
      // Made before anything else is sent for it, as the interface's own queue does: the
      // commands run side by side on workers, and a close that overtook the creation would
      // leave the view behind.
      await ipc.invoke("webview_create", ${JSON.stringify(create)}).catch(() => {});
      for (let i = 0; i < 5; i++) {
        ipc.invoke("webview_eval", { label, js: "document.title = 'x' + Math.random()" }).catch(() => {});
        ipc.invoke("webview_set_bounds", { label, x: i * 10, y: 60, width: 300, height: 200 }).catch(() => {});
        ipc.invoke("webview_set_zoom", { label, factor: 0.5 + i / 4 }).catch(() => {});
      }
      setTimeout(() => {
        ipc.invoke("webview_eval", { label, js: "for (let i = 0; i < 1e5; i++);" }).catch(() => {});
        ipc.invoke("webview_destroy", { label }).catch(() => {});
        ipc.invoke("webview_eval", { label, js: "1" }).catch(() => {});
      }, ${between(0, 4000)});
      return true;`);
  },
  async popups() {
    const which = pick(["ui", "ui-close", "translate", "translate-close"]);
    const js = {
      ui: `window.__kivIpc.invoke("ui_popup_open", { html: "<p>pop-up ${between(1, 999)}</p><a href='kiv-ui://close'>x</a>", x: ${between(0, 900)}, y: ${between(0, 600)}, width: 240, height: 160 })`,
      "ui-close": `window.__kivIpc.invoke("ui_popup_close", {})`,
      translate: `window.__kivIpc.invoke("translate_popup_open", { siteLabel: "127.0.0.1", current: "ru", accent: "#c9a227", title: "Translate", to: "To", doLabel: "Go", noLabel: "No", tint: 0.8, options: [["ru", "Russian"], ["en", "English"]], x: ${between(0, 900)}, y: ${between(0, 600)}, width: 300, height: 220 })`,
      "translate-close": `window.__kivIpc.invoke("translate_popup_close", {})`,
    }[which];
    count(`pop-up: ${which}`);
    await run(`${js}.catch(() => {}); return true;`);
  },
  // A tab's web process killed under it, as when it crashes.
  async killPage() {
    const tab = await activeTab();
    if (!tab) return;
    const webProcesses = () =>
      processTree(kiv.proc.pid)
        .map((pid) => {
          try {
            return { pid, comm: readFileSync(`/proc/${pid}/comm`, "utf8").trim(), rss: Number(readFileSync(`/proc/${pid}/statm`, "utf8").split(" ")[1]) };
          } catch {
            return null;
          }
        })
        .filter((p) => p && p.comm.startsWith("WebKitWebProces"));
    const before = new Map(webProcesses().map((p) => [p.pid, p.rss]));
    const grew = await run("window.__ballast = new Uint8Array(96 * 1024 * 1024).fill(7); return true;", tab.id).catch(() => false);
    if (!grew) return;
    const grown = webProcesses().filter((p) => p.rss - (before.get(p.pid) ?? 0) > 16 * 1024);
    if (grown.length !== 1) return count("kill: page process not told apart");
    process.kill(grown[0].pid, "SIGKILL");
  },
  async clearData() {
    await run(`window.__kivIpc.invoke("clear_browsing_data", {}).catch(() => {}); return true;`);
  },
  // The window closed with whatever is pending (AI requests, downloads, the tunnel, closing
  // tabs), and the program started again on the same profile.
  async restart() {
    await run(`setTimeout(() => window.__kivIpc.invoke("win_close").catch(() => {}), 0); return true;`).catch(() => {});
    const end = await Promise.race([kiv.exited, sleep(60000).then(() => null)]);
    if (!end) {
      findings.push(`the program did not end within a minute of its window closing\n${await backtrace()}`);
      log("FINDING: the program did not end after its window closed");
      throw new Stop();
    }
    await kiv.closed;
    scanStderr();
    const report = await crashReport({ name: binaryName, binary, signal: end.signal, stderr: kiv.stderr, folder: kiv.folder });
    if (report || end.code !== 0) {
      findings.push(report ?? `the program ended with status ${end.code} when its window closed`);
      log(`FINDING: ${findings.at(-1)}`);
      throw new Stop();
    }
    await startProgram();
  },
  // Nothing talks to the program: whatever is pending (an AI request above all) answers into a
  // program left alone, after the engine has dropped its idle JavaScript context.
  async quiet() {
    await sleep(between(11000, 25000));
  },
};

const weights = {
  newTab: 10,
  closeTab: 7,
  switchTab: 6,
  navigate: 6,
  popUp: 6,
  download: 3,
  askAi: 6,
  closeAiPanel: 1,
  fetchDirect: 6,
  reloadInterface: 2,
  tunnel: 3,
  viewChurn: 6,
  popups: 4,
  killPage: 1,
  clearData: 1,
  quiet: 3,
  lateAnswers: 2,
  restart: 1,
};
// KIV_STRESS_ACTIONS=newTab,askAi narrows the mix to those actions.
const only = process.env.KIV_STRESS_ACTIONS?.split(",");
const bag = Object.entries(weights)
  .filter(([name]) => !only || only.includes(name))
  .flatMap(([name, w]) => Array(w).fill(name));

async function main() {
  log(`seed ${seed}, ${minutes} minutes, build ${buildDir}`);
  const session = await makeSession();
  cleanups.push(() => session.close());
  site = await startSite();
  const ai = await startAiServer();
  binary = install(session.root);
  startProgram = async () => {
    kiv = await startKiv(session, {
      binary,
      env: {
        KIV_HTTP_ALLOW_HOSTS: "ai.test",
        KIV_TEST_TLS_CA_FILE: ai.certificate.cert,
        KIV_TEST_CONNECT_TO: `127.0.0.1:${ai.server.port}`,
        KIV_TEST_UI_PRELUDE: prelude,
        KIV_FAKE_XRAY_LOG: path.join(session.root, "xray.log"),
      },
    });
    seen = 0;
    win = await activeMainWindow(kiv.proc.pid);
    count("program starts");
    log(`program ${kiv.proc.pid} up`);
  };
  await startProgram();

  const end = started + minutes * 60000;
  let n = 0;
  try {
    while (Date.now() < end) {
      const name = pick(bag);
      count(name);
      n++;
      if (process.env.KIV_STRESS_VERBOSE) log(name);
      try {
        await actions[name]();
      } catch (e) {
        if (e instanceof Stop) throw e;
        count(`action failed: ${name}`);
        await checkAlive();
      }
      await checkAlive();
      if (n % 10 === 0) {
        await watchdog();
        log(`${n} actions; ${(await tabs().catch(() => [])).length} tabs, ${(await kiv.webviews()).length} web views`);
      }
    }
    await watchdog();
    log("time is up; closing the program");
    await kiv.stop();
    await kiv.closed;
    scanStderr();
    const report = await crashReport({ name: binaryName, binary, signal: (await kiv.exited).signal, stderr: kiv.stderr, folder: kiv.folder });
    if (report) findings.push(report);
  } catch (e) {
    if (!(e instanceof Stop)) {
      findings.push(`the stress run itself failed: ${e.stack}`);
    }
    await kiv.stop().catch(() => {});
  }

  for (const fn of cleanups.reverse()) await Promise.resolve(fn()).catch(() => {});
  const seconds = Math.round((Date.now() - started) / 1000);
  console.log(`\n[stress] seed ${seed}: ${n} actions in ${seconds} s, program exit ${JSON.stringify(await kiv.exited)}`);
  for (const [what, k] of Object.entries(counts).sort()) console.log(`[stress]   ${what}: ${k}`);
  console.log(`[stress] site requests: ${site.requests.count}`);
  if (findings.length) {
    console.log(`\n[stress] ${findings.length} finding(s):\n${findings.join("\n\n")}`);
    process.exit(1);
  }
  console.log("[stress] clean: no crash, no sanitizer report, no GLib warning or critical");
  process.exit(0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
