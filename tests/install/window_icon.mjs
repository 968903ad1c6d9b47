// Starts Kiv on the current display and checks that its window carries the application
// icon: every image in _NET_WM_ICON must be the drawing of that size in the hicolor folder
// given, pixel for pixel (within rounding), so a generic or missing-image icon fails. Exits
// 0 when it does; the program's standard error must hold no GLib or GTK warning.
//   node window_icon.mjs EXECUTABLE HICOLOR_DIR
//   node window_icon.mjs --launch DESKTOP_ENTRY HICOLOR_DIR   (started as a launcher does)
import { spawn, execFile } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const launch = process.argv[2] === "--launch";
const [target, hicolor] = process.argv.slice(launch ? 3 : 2);

async function waitFor(what, fn, timeout = 90000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await fn().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// _NET_WM_ICON as xprop prints it: width, height, then width*height ARGB words, repeated.
function iconImages(text) {
  const words = (text.split("=")[1] || "").split(",").map((w) => Number(w.trim())).filter((n) => !Number.isNaN(n));
  const images = [];
  for (let i = 0; i + 2 <= words.length; ) {
    const [w, h] = [words[i], words[i + 1]];
    const pixels = words.slice(i + 2, i + 2 + w * h);
    if (!w || !h || pixels.length !== w * h) throw new Error(`a truncated icon image at word ${i}`);
    images.push({ w, h, pixels });
    i += 2 + w * h;
  }
  return images;
}

async function pngRgba(file) {
  const { stdout } = await run("convert", [file, "-depth", "8", "RGBA:-"], { encoding: "buffer", maxBuffer: 1 << 26 });
  return stdout;
}

// The window manager's format has straight colour, but GTK 4.8 hands over its textures
// with premultiplied colour: either reading of a pixel counts, within rounding. Colour under a
// fully transparent pixel doesn't count.
function mismatch(argb, rgba, at) {
  const a1 = (argb >>> 24) & 255;
  const c1 = [(argb >>> 16) & 255, (argb >>> 8) & 255, argb & 255];
  const a2 = rgba[at + 3];
  const c2 = [rgba[at], rgba[at + 1], rgba[at + 2]];
  if (Math.abs(a1 - a2) > 2) return true;
  const near = (toCompare) => c1.every((c, k) => Math.abs(c - toCompare[k]) <= 3);
  return a2 > 0 && !near(c2) && !near(c2.map((c) => (c * a2) / 255));
}

// A launcher's child inherits gio's standard error, so the program's lands here either way.
const child = spawn(launch ? "gio" : target, launch ? ["launch", target] : [], {
  env: { ...process.env, KIV_UPDATE_ENDPOINT: "https://127.0.0.1:9/latest.json" },
  stdio: ["ignore", "ignore", "pipe"],
});
let stderr = "";
let stderrClosed = false;
child.stderr.on("data", (d) => (stderr += d));
child.stderr.on("close", () => (stderrClosed = true));
let exited = null;
child.on("exit", (code) => (exited = { code }));

const running = (pid) => existsSync(`/proc/${pid}`) && !readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z ");
let pid = child.pid;
let failure = null;
try {
  if (launch) {
    await waitFor("the launcher to start the program", async () => exited);
    if (exited.code !== 0) throw new Error(`gio launch exited with ${exited.code}`);
  }
  const win = await waitFor("the program's window", async () => {
    if (!launch && exited) throw new Error("the program exited");
    // A launched program is found by its window's title, then known by its pid.
    const args = launch ? ["search", "--onlyvisible", "--name", "^Kiv$"] : ["search", "--onlyvisible", "--pid", String(pid)];
    const { stdout } = await run("xdotool", args);
    return stdout.trim().split("\n").filter(Boolean).pop();
  });
  if (launch) pid = Number((await run("xdotool", ["getwindowpid", win])).stdout.trim());
  // GTK gives the window its icon before it maps it, so this is a short wait.
  const images = await waitFor("_NET_WM_ICON on the window", async () => {
    const { stdout } = await run("xprop", ["-id", win, "-notype", "32c", "_NET_WM_ICON"]);
    const found = iconImages(stdout);
    return found.length > 0 && found;
  }, 20000);
  let compared = 0;
  for (const { w, h, pixels } of images) {
    const file = path.join(hicolor, `${w}x${h}`, "apps", "com.kiv.browser.png");
    if (w !== h || !existsSync(file)) throw new Error(`an icon image of ${w}x${h} that Kiv has no drawing of`);
    const rgba = await pngRgba(file);
    const bad = pixels.filter((p, i) => mismatch(p, rgba, i * 4)).length;
    if (bad > 0) throw new Error(`the ${w}x${h} icon differs from ${file} in ${bad} pixels`);
    compared++;
  }
  console.log(`window ${win}: ${compared} icon images, each Kiv's own (${images.map((i) => i.w).join(", ")} px)`);
  // Ended only once its web process has painted the interface, as a user would end it: one
  // ended while its web process still starts up gets the engine's warnings of that.
  const shot = path.join(tmpdir(), `kiv-window-${process.pid}.png`);
  await waitFor("the interface to be painted", async () => {
    await run("import", ["-window", win, shot]);
    const { stdout } = await run("convert", [shot, "-format", "%k", "info:"]);
    return Number(stdout.trim()) > 4;
  });
  rmSync(shot, { force: true });
} catch (e) {
  failure = e;
}

if (pid && running(pid)) {
  process.kill(pid, "SIGTERM");
  await waitFor("the program to end", async () => !running(pid), 20000).catch(() => process.kill(pid, "SIGKILL"));
}
// Its web processes share the stream; once they are all gone, everything has been said.
await waitFor("its standard error to close", async () => stderrClosed, 20000).catch(() => {});
const warnings = stderr.split("\n").filter((l) => /(CRITICAL|WARNING) \*\*/.test(l));
if (!failure && warnings.length) failure = new Error(`GLib or GTK warnings on standard error:\n${warnings.join("\n")}`);
if (failure) {
  console.error(`${failure.message}\n--- the program's standard error ---\n${stderr}`);
  process.exit(1);
}
