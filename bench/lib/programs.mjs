// Pieces the whole-program benchmarks share: a picture worth decoding, the engine's sandbox
// where it can start, Chromium's switches for a profile of its own, and the end of a program
// with every process of its tree (its `done` promise resolves when it exits), and the CPU a
// tree uses at rest.
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";
import { deflateSync } from "node:zlib";
import { processTree as tree, treeTicks } from "../../tests/e2e/lib/procs.mjs";

const run = promisify(execFile);

// A PNG of w x h pixels, RGB, a gradient with some texture.
export function gradientPng(w, h) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    const row = y * (w * 3 + 1);
    for (let x = 0; x < w; x++) {
      const i = row + 1 + x * 3;
      raw[i] = (x * 255) / w;
      raw[i + 1] = (y * 255) / h;
      raw[i + 2] = ((x * 7) ^ (y * 13)) & 255;
    }
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// The sandbox of the web engine can't start in some containers; GNOME Web then runs without it.
export async function engineEnv(env) {
  try {
    await run("bwrap", ["--ro-bind", "/", "/", "true"], { env });
    return {};
  } catch {
    return { WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" };
  }
}

export const chromiumFlags = (profile) => [
  "--no-sandbox",
  `--user-data-dir=${profile}`,
  "--no-first-run",
  "--no-default-browser-check",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-quic",
  "--password-store=basic",
];

export async function stopTree(proc) {
  const pids = tree(proc.pid);
  proc.kill("SIGTERM");
  const timer = setTimeout(() => pids.forEach((p) => { try { process.kill(p, "SIGKILL"); } catch {} }), 8000);
  await proc.done;
  clearTimeout(timer);
  // Helpers that outlive the main process (a zygote, a web process) go too.
  for (const p of pids) {
    try {
      process.kill(p, "SIGKILL");
    } catch {}
  }
  const alive = (p) => {
    try {
      return !readFileSync(`/proc/${p}/stat`, "utf8").includes(") Z ");
    } catch {
      return false;
    }
  };
  const end = Date.now() + 10000;
  while (Date.now() < end && pids.some(alive)) await sleep(50);
}

const { stdout: clk } = await run("getconf", ["CLK_TCK"]);
const ticksPerSecond = Number(clk.trim()) || 100;

// Per cent of one core over `seconds`: the whole tree, and its web processes alone.
export async function idleCpu(root, seconds) {
  const before = treeTicks(root);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const after = treeTicks(root);
  const elapsed = (performance.now() - t0) / 1000;
  let all = 0;
  let web = 0;
  for (const [key, { comm, ticks }] of after) {
    const used = ticks - (before.get(key)?.ticks ?? 0);
    all += used;
    if (comm.startsWith("WebKitWebProces")) web += used;
  }
  const pct = (t) => (100 * t) / ticksPerSecond / elapsed;
  return { all: pct(all), web: pct(web) };
}

// A tree's clock ticks as treeTicks reads them, without holding up the event loop: a server in
// the same process goes on answering the page meanwhile (a read of all of /proc takes tens of
// milliseconds on a busy machine). Given an earlier reading, only its processes are read again,
// which is quick enough to be a reading of the moment.
export async function treeTicksLater(root, earlier = null) {
  const stats = new Map();
  const pids = earlier ? [...earlier.keys()].map((k) => k.split(":")[0]) : (await readdir("/proc")).filter((d) => /^\d+$/.test(d));
  await Promise.all(
    pids.map(async (d) => {
      try {
        stats.set(Number(d), await readFile(`/proc/${d}/stat`, "utf8"));
      } catch {}
    }),
  );
  const children = new Map();
  for (const [pid, stat] of stats) {
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  const ticks = new Map();
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    stack.push(...(children.get(pid) || []));
    const stat = stats.get(pid);
    if (!stat) continue;
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    ticks.set(`${pid}:${f[19]}`, Number(f[11]) + Number(f[12]));
  }
  return ticks;
}

// Milliseconds of CPU a tree used between two readings of treeTicksLater; a process that
// started in between counts whole.
export function ticksUsedMs(before, after) {
  let used = 0;
  for (const [key, ticks] of after) used += ticks - (before.get(key) ?? 0);
  return (1000 * used) / ticksPerSecond;
}
