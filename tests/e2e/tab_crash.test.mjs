// A tab whose web process dies, and a closed tab whose page is stuck in a loop, in the real
// program: the dead page gives way to a notice whose Reload (and the toolbar's) loads the page
// anew; the stuck page's process ends with its tab.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { makeSession, startKiv, waitFor, windowId } from "./lib/kiv.mjs";
import { activeTabAt, click, pointAt, tabState, xdotool } from "./lib/input.mjs";
import { startPages } from "./lib/pages.mjs";

// The program's web processes (its WebKitWebProcess descendants), each with its resident size in kB.
function webProcesses(root) {
  const procs = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const [state, ppid] = stat.slice(close + 2).split(" ");
      const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${name}/status`, "utf8"))?.[1] ?? 0);
      procs.push({ pid: Number(name), ppid: Number(ppid), comm, state, rss });
    } catch {}
  }
  const mine = new Set([root]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of procs)
      if (!mine.has(p.pid) && mine.has(p.ppid)) {
        mine.add(p.pid);
        grew = true;
      }
  }
  return procs.filter((p) => mine.has(p.pid) && p.comm.startsWith("WebKitWebProces"));
}

// A page can't tell its process id; its memory can. The one web process that grows by the
// ballast the page takes on is the page's.
async function pageProcess(kiv, label) {
  const before = new Map(webProcesses(kiv.proc.pid).map((p) => [p.pid, p.rss]));
  await kiv.eval("window.__ballast = new Uint8Array(192 * 1024 * 1024).fill(7); return true;", label);
  const grown = webProcesses(kiv.proc.pid).filter((p) => p.rss - (before.get(p.pid) ?? 0) > 128 * 1024);
  assert.equal(grown.length, 1, JSON.stringify(webProcesses(kiv.proc.pid)));
  return grown[0].pid;
}

// User plus system time the process has had, in clock ticks.
const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]);
};

const gone = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return !existsSync(`/proc/${pid}`);
  }
};

const view = async (kiv, label) => (await kiv.webviews()).find((v) => v.label === label);
const loaded = (kiv, label, url) =>
  waitFor(
    async () =>
      (await view(kiv, label))?.uri === url &&
      (await kiv.eval("return document.readyState === 'complete' && location.protocol === 'http:'", label)),
    { what: `${url} loaded in its tab`, timeout: 60000 },
  );

async function openPage(t, path) {
  const session = await makeSession();
  const site = await startPages((path) => `<!doctype html><title>page</title><body style="background:#8ac">page ${path}</body>`);
  const kiv = await startKiv(session, { args: [site.url(path)] });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  const win = await windowId(kiv.proc.pid);
  const tab = await activeTabAt(kiv, site.url(path));
  await loaded(kiv, tab.id, site.url(path));
  return { kiv, site, win, tab };
}

const notice = (kiv) => kiv.eval("return !!document.querySelector('[data-kiv-crash-notice]')");

test("a tab whose web process was killed shows the notice; its Reload and the toolbar's load the page anew", async (t) => {
  const { kiv, site, win, tab } = await openPage(t, "/page");

  for (const [round, reload] of [
    [1, "[data-kiv-crash-reload]"],
    [2, 'button[aria-label="Reload"]'],
  ]) {
    process.kill(await pageProcess(kiv, tab.id), "SIGKILL");
    await kiv.waitForStderr(`[kiv] web process ended label=${tab.id} reason=crashed`, { timeout: 60000 });
    await waitFor(() => notice(kiv), { what: "the crash notice", timeout: 60000 });
    // The dead view is gone: nothing covers the notice, and no script runs in a dead page.
    await waitFor(async () => !(await view(kiv, tab.id)), { what: "the dead view to go", timeout: 60000 });
    assert.equal(site.hits("/page"), round);

    await click(kiv, win, reload);
    await loaded(kiv, tab.id, site.url("/page"));
    assert.equal(site.hits("/page"), round + 1);
    assert.equal(await notice(kiv), false);
  }
});

test("closing a tab whose page never stops running ends its web process", async (t) => {
  const { kiv, win, tab } = await openPage(t, "/spin");
  const pid = await pageProcess(kiv, tab.id);
  // The loop starts once the answer to this script is on its way.
  await kiv.eval("setTimeout(() => { for (;;) {} }, 200); return true;", tab.id);
  const start = cpuTicks(pid);
  await waitFor(() => cpuTicks(pid) - start >= 50, { what: "the page to spin", timeout: 60000 });

  // The close button shows while the pointer is over the tab's row.
  const row = `[data-tab-id="${tab.id}"]`;
  const at = await pointAt(kiv, row);
  await xdotool("mousemove", "--window", win, at.x, at.y);
  await waitFor(() => kiv.eval(`return getComputedStyle(document.querySelector('${row} button')).pointerEvents === "auto"`), {
    what: "the row's close button",
    timeout: 60000,
  });
  await click(kiv, win, `${row} button`);
  await waitFor(async () => !(await tabState(kiv)).tabs.some((x) => x.id === tab.id), {
    what: "the tab to close",
    timeout: 60000,
  });
  await kiv.waitForStderr(`[kiv] webview_destroy label=${tab.id}`, { timeout: 60000 });
  await waitFor(() => gone(pid), { what: `web process ${pid} to end`, timeout: 2000, interval: 20 });
});

// The limit a web process may grow to is lowered for this test (KIV_TEST_WEB_PROCESS_MEMORY_MB,
// read only under the test control) so that a page reaches it within seconds.
const LIMIT_MB = 600;
// The page takes 10 MB every 100 ms, and stops at 2.5 GB so that a program without a limit
// fails the test without taking the machine.
const HOARD = `window.__hoard = []; const grow = setInterval(() => {
  if (__hoard.length >= 250) return clearInterval(grow);
  __hoard.push(new Uint8Array(10 << 20).fill(__hoard.length + 1)); }, 100); return true;`;

test("a page that takes memory without end is ended at the limit; its notice shows and other tabs carry on", async (t) => {
  const session = await makeSession();
  const site = await startPages((path) => `<!doctype html><title>page</title><body>page ${path}</body>`);
  const kiv = await startKiv(session, { args: [site.url("/runaway")], env: { KIV_TEST_WEB_PROCESS_MEMORY_MB: String(LIMIT_MB) } });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  const tab = await activeTabAt(kiv, site.url("/runaway"));
  await loaded(kiv, tab.id, site.url("/runaway"));

  // A page of another site in a view of its own, with a mark of its document.
  const other = "5e4d3c2b-1a09-4f8e-9d7c-6b5a4f3e2d1c";
  const calm = site.url("/calm").replace("127.0.0.1", "localhost");
  const args = { label: other, url: calm, x: 0, y: 600, width: 300, height: 200, glass: false, adblock: false, proxy: false };
  assert.deepEqual(await kiv.invoke("webview_create", args), { ok: true, value: null });
  await waitFor(() => kiv.eval("return location.pathname === '/calm' && document.readyState === 'complete' && (window.__mark = 7)", other), { what: "the other page" });

  const runaway = await pageProcess(kiv, tab.id);
  let peakKb = 0;
  await kiv.eval(HOARD, tab.id);
  await waitFor(
    () => {
      for (const p of webProcesses(kiv.proc.pid)) if (p.pid === runaway) peakKb = Math.max(peakKb, p.rss);
      return kiv.stderrLines().includes(`[kiv] web process ended label=${tab.id} reason=memory`);
    },
    { what: "the runaway page to be ended for its memory", timeout: 60000, interval: 20 },
  );
  // Past the limit by what it takes between two of the engine's weighings (5 s) at most.
  assert.ok(peakKb > LIMIT_MB * 1024 && peakKb < (LIMIT_MB + 900) * 1024, `peak ${peakKb} kB`);
  await waitFor(() => notice(kiv), { what: "the crash notice", timeout: 60000 });
  await waitFor(() => gone(runaway), { what: "the runaway's process to end" });

  // The other page is the same document, and answers.
  assert.equal(await kiv.eval("return window.__mark", other), 7);
  assert.deepEqual(kiv.glibComplaints(), []);
});
