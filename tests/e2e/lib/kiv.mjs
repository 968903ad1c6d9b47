// Drives the real program for end-to-end tests: each start gets its own HOME, XDG folders
// and D-Bus session bus. Every start is checked when its test ends: a GLib or GTK warning or
// critical on its standard error fails the test, and so does a crash or a sanitizer's report.
import { afterEach, beforeEach } from "node:test";
import { spawn, execFile } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import net from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { crashReport, programFolder } from "./crashes.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, "../../..");
export const buildDir = path.resolve(repo, process.env.KIV_BUILD_DIR || "build");
export const e2eBinary = path.join(buildDir, "kiv-e2e");
// Every start works in a folder of its own under this one; a crashed start's folder is kept
// with its core dump, the others are removed.
export const coresDir = path.resolve(process.env.KIV_E2E_CORES || path.join(buildDir, "e2e-cores"));
const run = promisify(execFile);

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// An answer that tells of a state still to come rather than of a fault: the web view asked about
// isn't there yet, or its page was replaced (a navigation committed) before it answered. A check
// throws one to say what it sees meanwhile, which a time-out then reports.
export class NotYet extends Error {}

class NoAnswer extends Error {}

// Settles as promise does, or rejects once ms have passed without an answer.
function within(promise, ms) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new NoAnswer(`no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Polls fn until it gives a truthy value, and resolves with that. The time-out only bounds a
// failure: on a machine loaded by parallel builds the program can take many seconds for what takes
// one when it is idle. It holds for a check that never answers too (a script in a page that hangs),
// which fails as a time-out instead of holding the file. A check that throws has found a fault, not
// a state still to come, and fails the wait at once; only a NotYet answer is waited past.
export async function waitFor(fn, { timeout = 30000, interval = 50, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await within(Promise.resolve().then(fn), Math.max(1, end - Date.now()));
      if (last) return last;
    } catch (e) {
      if (e instanceof NoAnswer) break;
      if (!(e instanceof NotYet)) throw new Error(`waiting for ${what}: ${e?.message ?? e}`, { cause: e });
      last = e;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what}; last: ${last && (last.stack || JSON.stringify(last))}`);
}

// Whether a name has an owner on the session bus of env.
export async function nameOwned(env, name) {
  const { stdout } = await run(
    "dbus-send",
    ["--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus.NameHasOwner", `string:${name}`],
    { env },
  );
  return stdout.includes("boolean true");
}

// A private session bus (and a private home) shared by the instances a test starts. Its
// keyring is unlocked with keyringPassword; an empty one leaves it without a login keyring
// (and so without a default one), as on a first start where the desktop has made none.
export async function makeSession({ keyringPassword = "kiv-test" } = {}) {
  const root = mkdtempSync(path.join(tmpdir(), "kiv-e2e-"));
  const home = path.join(root, "home");
  const runtime = path.join(root, "run");
  mkdirSync(home, { recursive: true });
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise((resolve, reject) => {
    let out = "";
    bus.stdout.on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(out.trim().split("\n")[0]);
    });
    bus.on("exit", () => reject(new Error("dbus-daemon exited")));
  });
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    DBUS_SESSION_BUS_ADDRESS: address,
    GTK_A11Y: "none",
    NO_AT_BRIDGE: "1",
    // The interface checks for updates four seconds after it mounts; nothing listens here,
    // so a test's program never reaches for the real update host.
    KIV_UPDATE_ENDPOINT: "https://127.0.0.1:9/latest.json",
  };
  // The program keeps secrets in the user's keyring; a keyring that isn't unlocked would put
  // up a password prompt that takes the keyboard. A desktop unlocks it at login; so do we.
  const keyring = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env,
    stdio: ["pipe", "ignore", "ignore"],
  });
  keyring.on("error", () => {});
  keyring.stdin.end(keyringPassword);
  await waitFor(() => nameOwned(env, "org.freedesktop.secrets"), {
    what: "the keyring on the session bus",
    timeout: 20000,
  }).catch(() => {});
  return {
    root,
    home,
    env,
    keyringPassword,
    async close() {
      keyring.kill();
      bus.kill();
      // Web processes may still be writing their caches for a moment after the program ends.
      try {
        rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {}
    },
  };
}

// Locks the session's login keyring, as a desktop does when the screen locks; nothing asks.
export async function lockKeyring(session) {
  await run(
    "dbus-send",
    ["--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
      "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/collection/login"],
    { env: session.env },
  );
}

// Whether the process that owns an X window is connected to the session's bus: windows of
// other sessions on the same display are none of this test's business.
async function windowOfSession(session, id) {
  const pid = await run("xdotool", ["getwindowpid", id]).then((r) => r.stdout.trim(), () => "");
  try {
    const env = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
    return { ours: env.includes(`DBUS_SESSION_BUS_ADDRESS=${session.env.DBUS_SESSION_BUS_ADDRESS}`), pid };
  } catch {
    return { ours: false, pid };
  }
}

// The X windows that xdotool's search finds, none (its exit status 1) while there are none yet.
export async function windows(args) {
  const { stdout } = await run("xdotool", ["search", ...args]).catch((e) => {
    if (e.code === 1) return { stdout: "" };
    throw e;
  });
  return stdout.trim().split("\n").filter(Boolean);
}

// The session keyring's prompts on screen (unlock, choose a password for a new keyring): the
// windows of its prompter, which are not all titled.
export async function keyringPrompts(session) {
  const prompts = [];
  for (const id of await windows(["--onlyvisible", "--name", ""])) {
    const { ours, pid } = await windowOfSession(session, id);
    let comm = "";
    try {
      comm = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
    } catch {}
    if (ours && comm === "gcr-prompter") prompts.push(id);
  }
  return prompts;
}

// The session's windows, shown or not, whose title names a keyring.
export async function windowsNamedKeyring(session) {
  const named = [];
  for (const id of await windows(["--name", "keyring"])) if ((await windowOfSession(session, id)).ours) named.push(id);
  return named;
}

// The test control's answers that NotYet stands for.
const NOT_YET = /^(?:no web view .*|the page was replaced before it answered)$/;

class Control {
  constructor(socketPath) {
    this.socketPath = socketPath;
    this.nextId = 1;
    this.pending = new Map();
    this.buffer = "";
  }
  async connect() {
    await waitFor(
      () =>
        new Promise((resolve) => {
          const s = net.createConnection(this.socketPath);
          s.on("connect", () => {
            this.socket = s;
            resolve(true);
          });
          s.on("error", () => resolve(false));
        }),
      { what: "the test control socket", timeout: 60000 },
    );
    this.socket.setEncoding("utf8");
    // A request the program can't answer any more (it has exited, say after win_close) fails at
    // once instead of holding its test until the file's time-out.
    this.socket.on("close", () => {
      this.closed = true;
      for (const p of this.pending.values()) p.reject(new Error("the program's control connection closed"));
      this.pending.clear();
    });
    this.socket.on("data", (d) => {
      this.buffer += d;
      let nl;
      while ((nl = this.buffer.indexOf("\n")) >= 0) {
        const line = this.buffer.slice(0, nl);
        this.buffer = this.buffer.slice(nl + 1);
        const msg = JSON.parse(line);
        const p = this.pending.get(msg.id);
        if (!p) continue;
        this.pending.delete(msg.id);
        if ("error" in msg) p.reject(NOT_YET.test(msg.error) ? new NotYet(msg.error) : new Error(msg.error));
        else p.resolve(msg.ok);
      }
    });
  }
  request(req) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      if (this.closed) return reject(new Error("the program's control connection closed"));
      this.pending.set(id, { resolve, reject });
      this.socket.write(JSON.stringify({ id, ...req }) + "\n");
    });
  }
  close() {
    if (this.socket) this.socket.destroy();
  }
}

// The onboarding record as the interface writes it once the user has finished or skipped it,
// laid down before the interface's script reads it. A record already there is left alone.
export const onboardingDoneScript = `try {
  if (localStorage.getItem("kiv-onboarding") === null)
    localStorage.setItem("kiv-onboarding", JSON.stringify({ state: { done: true }, version: 0 }));
} catch {}`;

// Keeps every command the interface sends, in window.__kivCalls as { cmd, args, answer } with the
// answer once it has come, so a test can wait until the interface has told the native side what
// it needs (the bridge answers in order). Run after the bridge's own script on every load.
export const callRecorderScript = `(() => {
  const channel = window.webkit?.messageHandlers?.kiv;
  if (!channel) return;
  const post = channel.postMessage;
  window.__kivCalls = [];
  channel.postMessage = function (message) {
    const call = JSON.parse(message);
    window.__kivCalls.push(call);
    // The shell's answer comes as the text of the reply's error.
    return post.call(this, message).catch((e) => {
      try {
        call.answer = JSON.parse(e.message);
      } catch {}
      throw e;
    });
  };
})();`;

// GLib's log lines of the two alarming levels, with a log domain ("(kiv-e2e:12): Gtk-WARNING **:")
// or without one ("** (kiv-e2e:12): WARNING **:").
const GLIB_ALARM = /(?:^|[\s-])(?:CRITICAL|WARNING) \*\*:/;

// Lines the engine prints on its own, whatever the program does, each with why it is harmless.
// They come from a sandboxed web process (a pid of its own namespace: "(process:2)", the line
// sometimes led by the process's title), which runs the engine's code alone: the program loads
// nothing into it.
const fromWebProcess = (message) => new RegExp(String.raw`(?:^|: )(?:\*\* )?\(process:\d+\): ` + message);
const ENGINE_LINES = [
  // One still starting when the program ends it (or ends its view) finds the program's end of its
  // start-up socket closed, says so and exits; the engine may start one at any time (a page's, or
  // one kept ready for the next page). Which words it uses depends on how far the close got.
  fromWebProcess(
    String.raw`WARNING \*\*: [\d:.]+: Error writing credentials to socket: (?:Error sending message: Broken pipe|Socket is already closed)$`,
  ),
  // Its only bus is the accessibility bus, which it asks for event listeners and the registry as
  // it starts; when its view or the program goes before the answer (a tab re-created at once when
  // a switch changes its session, a second start that hands its address over and ends), the
  // connection closes under the question and the engine says so, once per question.
  fromWebProcess(String.raw`(?:GLib-GIO-CRITICAL|WARNING) \*\*: [\d:.]+: .*The connection is closed$`),
  // One ended while it starts (a tab made anew when a switch changes its session ends the old
  // view's process) can be ended while GLib still answers its bus-name request; GLib 2.74 then
  // refs the connection it has just cleared. Found with gdb in the web process: GIO's
  // name-owning callback, nothing of the program's.
  fromWebProcess(String.raw`GLib-GObject-CRITICAL \*\*: [\d:.]+: g_object_ref: assertion 'G_IS_OBJECT \(object\)' failed$`),
  // The same bus going away as it connects.
  fromWebProcess(String.raw`WARNING \*\*: [\d:.]+: Can't connect to a11y bus: .*$`),
];

export function glibWarnings(stderr) {
  return stderr.split("\n").filter((l) => GLIB_ALARM.test(l) && !ENGINE_LINES.some((known) => known.test(l)));
}

// Every program started in the running test, checked (and stopped, if still running) once the
// test's body is done: before its own clean-up, which may close what the program still uses.
const started = [];
let depth = 0;
if (/\.test\.mjs$/.test(process.argv[1] ?? "")) {
  beforeEach(() => {
    depth++;
  });
  afterEach(async (t) => {
    // A subtest's end is not its parent's: the parent's programs may still be in use.
    if (--depth > 0) return;
    const programs = started.splice(0);
    for (const p of programs) await p.finished();
    // A failed test shows what its programs said last, which is where its cause usually is.
    if (!t.passed)
      for (const p of programs) console.error(`--- ${p.name}, its standard error's end:\n${p.stderr.split("\n").slice(-60).join("\n")}`);
    const crashes = (await Promise.all(programs.map((p) => p.crash()))).filter(Boolean);
    if (crashes.length) {
      console.error(crashes.join("\n"));
      throw new Error(crashes.join("\n"));
    }
    const found = programs.flatMap((p) => glibWarnings(p.stderr).map((l) => `${p.name}: ${l}`));
    if (found.length) {
      // Also on the file's output, in case the test has failed already and this is not reported.
      console.error(found.join("\n"));
      throw new Error(`the program warned on its standard error:\n${found.join("\n")}`);
    }
  });
}

// Runs the program to its end (a second start, a start without a display) and resolves with its
// exit code, the signal that ended it (null if it exited by itself), stdout and stderr. One that
// has not ended after `timeout` ms is killed, so a hang shows as signal "SIGKILL".
export async function runKiv(session, args = [], { env = session.env, binary = e2eBinary, timeout = 20000 } = {}) {
  const folder = programFolder(coresDir);
  const proc = spawn(binary, args, { env, cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
  const ran = { name: `${path.basename(binary)} ${args.join(" ")}`.trim(), stdout: "", stderr: "" };
  proc.stdout.on("data", (d) => (ran.stdout += d));
  proc.stderr.on("data", (d) => (ran.stderr += d));
  const timer = setTimeout(() => proc.kill("SIGKILL"), timeout);
  const end = await new Promise((resolve) => proc.on("close", (code, signal) => resolve({ code, signal })));
  clearTimeout(timer);
  started.push({
    name: ran.name,
    stderr: ran.stderr,
    finished: async () => {},
    crash: () => crashReport({ name: ran.name, binary, signal: end.signal, stderr: ran.stderr, folder }),
  });
  return { ...end, stdout: ran.stdout, stderr: ran.stderr };
}

// Starts the program. Resolves once its test control answers. The first-run onboarding covers
// the whole window, so it counts as done unless a test asks to meet it (onboarding: true). A
// prelude of the test's own (env.KIV_TEST_UI_PRELUDE) runs after the harness's.
export async function startKiv(session, { args = [], env = {}, binary = e2eBinary, onboarding = false } = {}) {
  const socketPath = path.join(session.root, `control-${Date.now()}-${Math.random()}.sock`);
  const prelude = [callRecorderScript, onboarding ? "" : onboardingDoneScript, env.KIV_TEST_UI_PRELUDE ?? ""];
  const folder = programFolder(coresDir);
  const proc = spawn(binary, args, {
    env: { ...session.env, KIV_TEST_CONTROL: socketPath, ...env, KIV_TEST_UI_PRELUDE: prelude.join("\n") },
    cwd: folder,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const kiv = {
    proc,
    // Its working folder, where a core dump of its lands.
    folder,
    stdout: "",
    stderr: "",
    exited: new Promise((resolve) => proc.on("exit", (code, signal) => resolve({ code, signal }))),
    // Its standard error is all read once the pipes close.
    closed: new Promise((resolve) => proc.on("close", resolve)),
  };
  proc.stdout.on("data", (d) => (kiv.stdout += d));
  proc.stderr.on("data", (d) => {
    kiv.stderr += d;
    if (process.env.KIV_E2E_VERBOSE) process.stderr.write(d);
  });
  kiv.stderrLines = () => kiv.stderr.split("\n").filter((l) => l.startsWith("[kiv]"));
  // GLib's and GTK's complaints ("CRITICAL **", "WARNING **") from the program's own process, each
  // a fault of ours. The engine's web processes write to the same stream under their own ids.
  kiv.glibComplaints = () =>
    kiv.stderr.split("\n").filter((l) => new RegExp(`^\\([^:]+:${proc.pid}\\): .*\\b(CRITICAL|WARNING) \\*\\*`).test(l));
  kiv.waitForStderr = (pattern, opts) =>
    waitFor(() => kiv.stderrLines().find((l) => (typeof pattern === "string" ? l === pattern : pattern.test(l))), {
      what: `stderr line ${pattern}`,
      ...opts,
    });
  const name = [path.basename(binary), ...args].join(" ");
  started.push({
    name,
    get stderr() {
      return kiv.stderr;
    },
    finished: async () => {
      await kiv.stop();
      await kiv.closed;
    },
    crash: async () => crashReport({ name, binary, signal: (await kiv.exited).signal, stderr: kiv.stderr, folder }),
  });
  const control = new Control(socketPath);
  kiv.control = control;
  kiv.eval = (js, webview = "main") => control.request({ op: "eval", webview, js });
  kiv.webviews = () => control.request({ op: "webviews" });
  kiv.window = () => control.request({ op: "window" });
  // The commands the program was sent, in order ({cmd, args}), from that index on.
  kiv.calls = (from = 0) => control.request({ op: "calls", from });
  // Calls a command through the interface's own bridge, as the interface does.
  kiv.invoke = (cmd, args = {}) =>
    kiv.eval(
      `try { return { ok: true, value: await window.__kivIpc.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}) }; }
       catch (e) { return { ok: false, error: String(e) }; }`,
    );
  // Records events in the interface document for later reading.
  kiv.record = async (event) =>
    kiv.eval(`window.__events = window.__events || {};
      window.__events[${JSON.stringify(event)}] = [];
      await window.__kivIpc.listen(${JSON.stringify(event)}, (p) => window.__events[${JSON.stringify(event)}].push(p));
      return true;`);
  // The interface's answered calls of one command, oldest first, as { args, answer } (those made
  // through kiv.invoke among them).
  kiv.answered = (cmd) =>
    kiv.eval(`return (window.__kivCalls || []).filter((c) => c.cmd === ${JSON.stringify(cmd)} && c.answer)
      .map((c) => ({ args: c.args, answer: c.answer }));`);
  kiv.events = (event) => kiv.eval(`return (window.__events || {})[${JSON.stringify(event)}] || [];`);
  kiv.stop = async () => {
    control.close();
    if (proc.exitCode === null && proc.signalCode === null) {
      proc.kill("SIGTERM");
      const t = setTimeout(() => proc.kill("SIGKILL"), 5000);
      await kiv.exited;
      clearTimeout(t);
    }
  };
  await control.connect();
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && !!window.__kivIpc"), {
    what: "the interface to load",
    timeout: 90000,
  });
  return kiv;
}

// The X window of a process (xdotool), for screenshots and real input.
export async function windowId(pid) {
  return waitFor(
    async () => {
      const ids = await windows(["--onlyvisible", "--pid", String(pid)]);
      return ids[ids.length - 1];
    },
    { what: "the program's window" },
  );
}

// A real click of the pointer (xdotool) at the centre of an element of the interface, once the
// element is there with a size (CSS pixels of the interface are the window's pixels). Resolves
// once the element has had the click. The first press after a start can take half a minute to
// reach a page on a machine loaded by parallel builds (later ones take well under a second), so
// that wait is long.
export async function pointerClick(kiv, selector) {
  const element = `document.querySelector(${JSON.stringify(selector)})`;
  const at = await waitFor(
    () =>
      kiv.eval(`const e = ${element};
        const r = e?.getBoundingClientRect();
        if (!r || r.width === 0 || r.height === 0) return null;
        window.__kivClicked = false;
        e.addEventListener("click", () => { window.__kivClicked = true; }, { once: true, capture: true });
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`),
    { what: `the element ${selector}` },
  );
  const win = await windowId(kiv.proc.pid);
  await run("xdotool", ["mousemove", "--window", win, String(at.x), String(at.y)]);
  await run("xdotool", ["click", "1"]);
  // A click that ends the program (the Close button) takes the page with it.
  const clicked = () =>
    kiv.eval("return window.__kivClicked").catch((e) => {
      if (kiv.control.closed) return true;
      throw e;
    });
  await waitFor(async () => kiv.control.closed || (await clicked()), {
    what: `the click on ${selector}`,
    timeout: 90000,
  });
}

export async function screenshot(pid, file) {
  const id = await windowId(pid);
  await run("import", ["-window", id, file]);
  return file;
}

// Distinct colours in an image: a blank capture has one.
export async function colourCount(file) {
  const { stdout } = await run("convert", [file, "-format", "%k", "info:"]);
  return Number(stdout.trim());
}

export { run as execFileAsync };
