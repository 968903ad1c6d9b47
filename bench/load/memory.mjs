// Whether memory comes back when tabs close, in Kiv: the process tree's proportional set size
// with one page loaded, then after rounds of opening, loading and closing a tab on each of 20
// sites (loopback hosts 127.0.0.2 to 127.0.0.21, each a site of its own) with that first page
// left, and the number of web processes at both points. Printed as a Markdown table.
//   KIV_BENCH_ROUNDS: rounds over the 20 sites (default 20); KIV_BENCH_VERBOSE=1 prints each;
//   KIV_BENCH_BASELINE names the kiv-e2e of another build, measured the same way after it.
import { makeSession, sleep, startKiv, waitFor } from "../../tests/e2e/lib/kiv.mjs";
import { treePss } from "../../tests/e2e/lib/procs.mjs";
import { startSites, webProcesses } from "./sites.mjs";

const rounds = Number(process.env.KIV_BENCH_ROUNDS || 20);
const verbose = !!process.env.KIV_BENCH_VERBOSE;
const SITES = 20;
const SETTLE_MS = 5000;

const { loaded, sites: servers, close } = await startSites(SITES + 1);

const label = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
let tokens = 0;

async function measure(binary) {
  const session = await makeSession();
  const kiv = await startKiv(session, binary ? { binary } : {});
  const open = async (n, site) => {
    const t = `t${++tokens}`;
    const made = await kiv.invoke("webview_create", { label: label(n), url: servers[site].url(t), x: 0, y: 0, width: 1280, height: 820, glass: true, adblock: true, proxy: false });
    if (!made.ok) throw new Error(made.error);
    await waitFor(() => loaded.has(t), { what: `site ${site} loaded`, timeout: 60000 });
  };
  try {
    await open(0, 0);
    await sleep(SETTLE_MS);
    const first = { pss: treePss(kiv.proc.pid), procs: webProcesses(kiv.proc.pid) };
    if (verbose) console.error("[memory] first", JSON.stringify(first));
    for (let r = 0; r < rounds; r++) {
      for (let s = 1; s <= SITES; s++) {
        await open(s, s);
        await kiv.invoke("webview_destroy", { label: label(s) });
      }
      if (verbose) console.error("[memory] round", r + 1, treePss(kiv.proc.pid).toFixed(0), "MB", webProcesses(kiv.proc.pid), "web processes");
    }
    await sleep(SETTLE_MS);
    return { first, after: { pss: treePss(kiv.proc.pid), procs: webProcesses(kiv.proc.pid) } };
  } finally {
    await kiv.stop();
    await session.close();
  }
}

try {
  const runs = [["Kiv", await measure()]];
  if (process.env.KIV_BENCH_BASELINE) runs.push(["Kiv, baseline", await measure(process.env.KIV_BENCH_BASELINE)]);
  console.log(`\nOne page left after ${rounds} rounds of open, load, close on ${SITES} sites\n`);
  console.log("| | first page: PSS | web processes | after: PSS | against the first page | web processes |");
  console.log("|---|---|---|---|---|---|");
  for (const [name, { first, after }] of runs)
    console.log(`| ${name} | ${first.pss.toFixed(0)} MB | ${first.procs} | ${after.pss.toFixed(0)} MB | ${(after.pss / first.pss).toFixed(2)} × | ${after.procs} |`);
} finally {
  close();
}
