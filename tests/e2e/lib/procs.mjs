// The processes a program is made of: its own and every one below it (web processes, their
// sandboxes, helpers), read from /proc.
import { readFileSync, readdirSync } from "node:fs";

// Every pid below root, root included. A process that ends while /proc is read is left out.
export function processTree(root) {
  const children = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  const out = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    out.push(pid);
    stack.push(...(children.get(pid) || []));
  }
  return out;
}

// Clock ticks (utime + stime) of each process of the tree, keyed by pid and start time (a pid
// used again is another process), with the process's command name.
export function treeTicks(root) {
  const ticks = new Map();
  for (const pid of processTree(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks.set(`${pid}:${f[19]}`, { comm, ticks: Number(f[11]) + Number(f[12]) });
    } catch {}
  }
  return ticks;
}

// The tree's proportional set size in MB (smaps_rollup of every process).
export function treePss(root) {
  let kb = 0;
  for (const pid of processTree(root)) {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb / 1024;
}
