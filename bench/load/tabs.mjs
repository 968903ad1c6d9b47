// Many tabs in Kiv, driven through the interface as a user does: the program starts on 100 stored
// tabs, each on a site of its own (loopback hosts 127.0.0.2 to 127.0.0.101), and Ctrl+Tab visits
// every one in turn, each loaded before the next press, so the interface keeps the six visited last
// alive and ends the others' views. Then the process tree's proportional set size, its web
// processes and the page views alive; then switches between the live tabs by Ctrl+Tab and
// Ctrl+Shift+Tab, each timed from the press to the interface's placement of the page's view in the
// page area being answered (the shell has moved the view there), beside the same with 6 tabs.
// Printed as a Markdown table.
//   KIV_BENCH_TABS: tabs of the big start (default 100); KIV_BENCH_SWITCHES: timed switches per
//   start (default 40); KIV_BENCH_VERBOSE=1 prints each step; KIV_BENCH_BASELINE names the
//   kiv-e2e of another build, measured the same way after it.
import { makeSession, sleep, startKiv, waitFor } from "../../tests/e2e/lib/kiv.mjs";
import { activeMainWindow, press } from "../../tests/e2e/lib/input.mjs";
import { treePss } from "../../tests/e2e/lib/procs.mjs";
import { statePrelude, storedTab } from "../../tests/e2e/lib/state.mjs";
import { startSites, webProcesses } from "./sites.mjs";

const many = Number(process.env.KIV_BENCH_TABS || 100);
const switches = Number(process.env.KIV_BENCH_SWITCHES || 40);
const verbose = !!process.env.KIV_BENCH_VERBOSE;
const LIVE = 6;
const SETTLE_MS = 5000;
const say = (...a) => verbose && console.error("[tabs]", ...a);

const { loaded, sites, close } = await startSites(many + 1);

// Keeps, in the interface's document, when each answer to a placement of a page view in the page
// area came (on the wall clock, which the bench shares): parked views stand far outside the window.
const placementRecorder = `(() => {
  const channel = window.webkit?.messageHandlers?.kiv;
  if (!channel) return;
  const post = channel.postMessage;
  window.__placedInArea = [];
  channel.postMessage = function (message) {
    const sent = post.call(this, message);
    const call = JSON.parse(message);
    if (call.cmd === "webview_set_bounds" && call.args.x >= 0) {
      const noted = () => window.__placedInArea.push({ label: call.args.label, at: performance.timeOrigin + performance.now() });
      sent.then(noted, noted);
    }
    return sent;
  };
})();`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const liveViews = async (kiv) => (await kiv.webviews()).filter((v) => /^0{8}-/.test(v.label));
let run = 0;

async function measure(count, binary) {
  run++;
  const tabs = Array.from({ length: count }, (_, i) => storedTab(i + 1, sites[i + 1].url(`r${run}-${i + 1}`)));
  const session = await makeSession();
  const kiv = await startKiv(session, {
    ...(binary ? { binary } : {}),
    env: { KIV_TEST_UI_PRELUDE: `${statePrelude(tabs, tabs[0].id)}\n${placementRecorder}` },
  });
  try {
    await activeMainWindow(kiv.proc.pid);
    const activeId = () => kiv.eval(`return JSON.parse(localStorage.getItem("kiv-state")).state.activeId`);
    const token = (i) => `r${run}-${i + 1}`;
    await waitFor(() => loaded.has(token(0)), { what: "the first tab loaded", timeout: 90000 });
    for (let i = 1; i < count; i++) {
      await press("ctrl+Tab");
      await waitFor(async () => (await activeId()) === tabs[i].id && loaded.has(token(i)), { what: `tab ${i + 1} loaded`, timeout: 90000 });
      if (verbose && (i + 1) % 10 === 0) say(count, "tabs:", i + 1, "visited", treePss(kiv.proc.pid).toFixed(0), "MB", webProcesses(kiv.proc.pid), "web processes");
    }
    await sleep(SETTLE_MS);
    const memory = { pss: treePss(kiv.proc.pid), procs: webProcesses(kiv.proc.pid), live: (await liveViews(kiv)).length };
    say(count, "tabs:", JSON.stringify(memory));

    // Back and forth along the last six, all of them live: a press is timed to the placement in the
    // page area of the tab it brings in front, and the next waits until that view stands still.
    const times = [];
    let at = count - 1;
    let step = -1;
    const first = count - LIVE;
    while (times.length < switches) {
      if (at + step < first || at + step >= count) step = -step;
      const to = at + step;
      const label = tabs[to].id;
      const before = await kiv.eval(`return window.__placedInArea.length`);
      const pressed = Date.now();
      await press(step > 0 ? "ctrl+Tab" : "ctrl+shift+Tab");
      const placed = await waitFor(
        () => kiv.eval(`return window.__placedInArea.slice(${before}).find((p) => p.label === ${JSON.stringify(label)}) ?? null`),
        { what: `tab ${to + 1} placed in the page area`, timeout: 30000 },
      );
      times.push(placed.at - pressed);
      // The placement is followed by a one-pixel nudge and the placement again.
      await waitFor(async () => (await kiv.eval(`return window.__placedInArea.slice(${before}).filter((p) => p.label === ${JSON.stringify(label)}).length`)) >= 3, {
        what: `tab ${to + 1} placed and nudged`,
      });
      await sleep(200);
      at = to;
    }
    say(count, "tabs: switches", times.map((t) => t.toFixed(0)).join(" "));
    if ((await liveViews(kiv)).length > LIVE) throw new Error("more page views alive than the interface keeps");
    return { memory, median: median(times), worst: Math.max(...times) };
  } finally {
    await kiv.stop();
    await session.close();
  }
}

try {
  const runs = [["Kiv", await measure(many), await measure(LIVE)]];
  if (process.env.KIV_BENCH_BASELINE)
    runs.push(["Kiv, baseline", await measure(many, process.env.KIV_BENCH_BASELINE), await measure(LIVE, process.env.KIV_BENCH_BASELINE)]);
  console.log(`\n${many} tabs on ${many} sites, each visited once, beside ${LIVE}; ${switches} switches between live tabs at each\n`);
  console.log(`| | ${many} tabs: PSS | web processes | live page views | switch at ${many} tabs: median | slowest | switch at ${LIVE} tabs: median | slowest |`);
  console.log("|---|---|---|---|---|---|---|---|");
  for (const [name, big, small] of runs)
    console.log(
      `| ${name} | ${big.memory.pss.toFixed(0)} MB | ${big.memory.procs} | ${big.memory.live} | ${big.median.toFixed(0)} ms | ${big.worst.toFixed(0)} ms | ${small.median.toFixed(0)} ms | ${small.worst.toFixed(0)} ms |`,
    );
} finally {
  close();
}
