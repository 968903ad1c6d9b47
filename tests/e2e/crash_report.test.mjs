// A crash of the program under test says where it happened: the test builds write the backtrace
// of every thread to standard error, the harness reports it with the program's core dump.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { buildDir, coresDir, e2eBinary, makeSession, windowId } from "./lib/kiv.mjs";
import { crashReport, programFolder } from "./lib/crashes.mjs";

const sanitized = existsSync(path.join(buildDir, "sanitize.env"));
// Where the kernel writes a core dump into the crashing program's folder.
const coreInFolder = !readFileSync("/proc/sys/kernel/core_pattern", "utf8").startsWith("|");

test("a program that crashes leaves its backtrace, and its core dump is kept", async (t) => {
  const session = await makeSession();
  const folder = programFolder(coresDir);
  t.after(async () => {
    rmSync(folder, { recursive: true, force: true });
    await session.close();
  });
  // Started by hand, not through the harness, whose check would take this crash for a failure.
  const proc = spawn(e2eBinary, [], { env: session.env, cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  proc.stderr.on("data", (d) => (stderr += d));
  const end = new Promise((resolve) => proc.on("close", (code, signal) => resolve({ code, signal })));
  await windowId(proc.pid);
  process.kill(proc.pid, "SIGSEGV");
  const { code, signal } = await end;
  const report = await crashReport({ name: "kiv-e2e", binary: e2eBinary, signal, stderr, folder });
  assert.ok(report, "a report");

  if (sanitized) {
    // AddressSanitizer takes the signal and reports it itself.
    assert.equal(code, 1);
    assert.match(report, /ERROR: AddressSanitizer: SEGV/);
    return;
  }
  assert.equal(signal, "SIGSEGV");
  assert.match(stderr, new RegExp(`^\\[kiv\\] crash: signal 11 in thread \\d+; the backtrace of every thread follows$`, "m"));
  // gdb's backtraces: the main thread's, in the main loop and in the handler that reported it.
  assert.match(report, /^Thread 1 .*"kiv-e2e"/m);
  assert.match(report, /on_fatal/);
  assert.match(report, /g_main_context_iteration|g_main_loop_run|g_application_run/);
  assert.match(report, /\[kiv\] crash: end of the backtrace/);
  if (coreInFolder && process.getuid && readFileSync("/proc/self/limits", "utf8").match(/^Max core file size\s+(\S+)/m)?.[1] !== "0")
    assert.match(report, new RegExp(`core dump kept: ${folder}/core`));
});
