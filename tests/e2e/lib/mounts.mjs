// A mount namespace of a test's own (the tests run as root, here and in CI): the small disks and
// read-only folders mounted there are seen by the programs started in it and by nobody else, and
// go when the test ends. Its files are reached from outside through /proc/<pid>/root.
import { spawn } from "node:child_process";
import { readlinkSync } from "node:fs";
import { e2eBinary, execFileAsync, waitFor } from "./kiv.mjs";

export async function mountNamespace(t) {
  const holder = spawn("unshare", ["--mount", "--propagation", "private", "sleep", "infinity"], { stdio: "ignore" });
  t.after(() => holder.kill());
  const own = readlinkSync("/proc/self/ns/mnt");
  await waitFor(() => {
    try {
      return readlinkSync(`/proc/${holder.pid}/ns/mnt`) !== own;
    } catch {
      return false;
    }
  }, { what: "a mount namespace of the test's own", timeout: 20000 });
  const pid = String(holder.pid);
  return {
    // Runs a shell script in the namespace; resolves with its output.
    sh: async (script) => (await execFileAsync("nsenter", ["-t", pid, "-m", "--", "sh", "-ec", script])).stdout,
    // A path of the namespace as the test reaches it.
    outside: (p) => `/proc/${pid}/root${p}`,
    // startKiv's options that start the program in the namespace (nsenter becomes the program).
    start: (binary = e2eBinary) => ({ binary: "nsenter", args: ["-t", pid, "-m", "--", binary] }),
  };
}
