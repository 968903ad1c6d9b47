// What a program of ours says of its own crash, read after it has ended: the backtrace that
// the test builds write when they crash (src/shell/crash_report.cpp), a sanitizer's report
// (make asan), and a core dump where the system leaves one in the program's folder.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

// The signals whose default action dumps core: the program ending by one of them crashed.
const CRASH_SIGNALS = new Set(["SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT", "SIGTRAP", "SIGSYS", "SIGQUIT"]);

// AddressSanitizer's and UBSan's reports: only the program's own code is instrumented, so
// each is a fault of ours.
const SANITIZER = /^==\d+==ERROR: |: runtime error: |^SUMMARY: (?:Address|UndefinedBehavior)Sanitizer/;

export function sanitizerReports(stderr) {
  return stderr.split("\n").filter((l) => SANITIZER.test(l));
}

// A folder of its own for one start of a program, under `root`: its working folder, where a
// core dump lands when the system's pattern is a plain name (run.sh lifts the size limit).
export function programFolder(root) {
  mkdirSync(root, { recursive: true });
  return mkdtempSync(path.join(root, "run-"));
}

// The report of a program that crashed, or null; the folder of one that didn't is removed,
// a crashed one's is kept with its core dump.
export async function crashReport({ name, binary, signal, stderr, folder }) {
  const reports = sanitizerReports(stderr);
  const crashed = CRASH_SIGNALS.has(signal);
  // A web process may leave its own core here too; only the program's crash counts.
  const cores = crashed && folder ? readdirSync(folder).filter((f) => /^core\b/.test(f)) : [];
  if (!crashed && reports.length === 0) {
    if (folder) rmSync(folder, { recursive: true, force: true });
    return null;
  }
  const lines = stderr.split("\n");
  const from = lines.findIndex((l) => l.startsWith("[kiv] crash:") || SANITIZER.test(l));
  let text = `${name} ${crashed ? `crashed with ${signal}` : "made a sanitizer report"}`;
  if (from >= 0) text += `; its report:\n${lines.slice(from).join("\n")}`;
  for (const core of cores) {
    const file = path.join(folder, core);
    text += `\ncore dump kept: ${file}`;
    // Only when the program could not write its backtrace itself.
    if (from < 0) {
      const bt = await run(
        "gdb",
        ["-batch", "-nx", "-iex", "set debuginfod enabled off", "-ex", "thread apply all bt", binary, file],
        { maxBuffer: 64 * 1024 * 1024 },
      ).then(
        (r) => r.stdout,
        (e) => `(gdb could not read it: ${e.message})`,
      );
      text += `\n${bt}`;
    }
  }
  return text;
}
