// The interface's stored state on a disk that is full and in a data folder that is read-only:
// the program starts with what was stored and says once that it can't save, nothing it finds
// there is removed or replaced, and once the disk has room again everything is as it was.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { execFileAsync, makeSession, screenshot, sleep, startKiv, waitFor } from "./lib/kiv.mjs";
import { activeMainWindow, bySelector, click, clickOn, INPUT_WAIT, press } from "./lib/input.mjs";
import { mountNamespace } from "./lib/mounts.mjs";
import { statePrelude, storedTab } from "./lib/state.mjs";
import { startSite } from "./lib/tabs.mjs";

const record = (kiv, key) => kiv.eval(`return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) || "null");`);
const rows = (kiv) => kiv.eval(`return [...document.querySelectorAll("[data-tab-id]")].map((r) => r.textContent.trim());`);

// Every file under a folder with a digest of its bytes.
function digests(root) {
  const out = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const p = path.join(dir, name);
      if (statSync(p).isDirectory()) walk(p);
      else out[path.relative(root, p)] = createHash("sha256").update(readFileSync(p)).digest("hex");
    }
  };
  walk(root);
  return out;
}

// The contrast (as WCAG reckons it) between the most common colour in a box of a screenshot and
// the colour that stands out from it most: the ink of text on its ground.
async function contrast(shot, box) {
  const crop = `${box.width}x${box.height}+${box.x}+${box.y}`;
  const { stdout } = await execFileAsync("convert", [shot, "-crop", crop, "+repage", "-format", "%c", "histogram:info:"]);
  const colours = stdout
    .trim()
    .split("\n")
    .map((l) => l.match(/^\s*(\d+):\s*\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)/))
    .filter(Boolean)
    .map((m) => ({ n: Number(m[1]), rgb: [m[2], m[3], m[4]].map(Number) }))
    .sort((a, b) => b.n - a.n);
  const lum = (rgb) =>
    rgb
      .map((c) => c / 255)
      .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
      .reduce((s, c, i) => s + c * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (a, b) => {
    const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const ground = colours[0].rgb;
  return Math.max(...colours.filter((c) => c.n >= 4).map((c) => ratio(c.rgb, ground)));
}

// A first run that leaves records of every kind behind, closed as the user closes it; what the
// interface held, and the data folder's files as they were left.
async function seed(session, site, theme) {
  const tabs = [storedTab(1, site.url("/one")), storedTab(2, site.url("/two"))];
  const bookmark = { id: "00000000-0000-4000-8000-00000000000b", url: site.url("/two"), title: "Two", addedAt: 1 };
  const history = { url: site.url("/gone"), title: "Gone", visitedAt: 1, visits: 3 };
  const prelude = `${statePrelude(tabs, tabs[1].id)}
    localStorage.setItem("kiv-bookmarks", ${JSON.stringify(JSON.stringify({ state: { bookmarks: [bookmark] }, version: 0 }))});
    localStorage.setItem("kiv-history", ${JSON.stringify(JSON.stringify({ state: { entries: [history] }, version: 0 }))});
    localStorage.setItem("kiv-theme", ${JSON.stringify(JSON.stringify({ state: { theme }, version: 0 }))});`;
  const kiv = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: prelude } });
  await waitFor(async () => (await record(kiv, "kiv-history"))?.state.entries.length >= 2, {
    what: "the visit of the active page",
    timeout: 60000,
  });
  const stored = {};
  for (const key of ["kiv-state", "kiv-bookmarks", "kiv-history", "kiv-theme"]) stored[key] = await record(kiv, key);
  await kiv.invoke("win_close").catch(() => {});
  await Promise.race([kiv.exited, sleep(20000)]);
  await kiv.stop();
  return stored;
}

// The seeded state in the window: its tabs in the sidebar, its bookmark's star, its theme.
async function showsSeeded(kiv, stored) {
  await waitFor(
    async () => JSON.stringify(await rows(kiv)) === JSON.stringify(stored["kiv-state"].state.tabs.map((t) => t.title)),
    { what: "the stored tabs in the sidebar", timeout: INPUT_WAIT },
  );
  await waitFor(() => kiv.eval(`return !!document.querySelector('button[aria-label="Bookmarked"]')`), {
    what: "the stored bookmark's star",
    timeout: INPUT_WAIT,
  });
  assert.equal(await kiv.eval("return document.documentElement.dataset.theme"), stored["kiv-theme"].state.theme);
  assert.deepEqual((await record(kiv, "kiv-history")).state.entries.map((e) => e.url), stored["kiv-history"].state.entries.map((e) => e.url));
}

const notice = (kiv) => kiv.eval(`return document.querySelector("[data-kiv-storage-notice]")?.dataset.kivStorageNotice ?? null`);

const cases = [
  {
    name: "a full disk",
    problem: "disk-full",
    theme: "dark",
    text: "Kiv can't save changes: the disk is full",
    // A small disk of its own under the data folders, with the stored files on it, then filled.
    break: (ns, share, root) =>
      ns.sh(`mkdir -p ${root}/disk && mount -t tmpfs -o size=80m tmpfs ${root}/disk
        cp -a ${share}/. ${root}/disk/ && mount --bind ${root}/disk ${share}
        dd if=/dev/zero of=${share}/filler bs=64k 2>/dev/null || true`),
    mend: (ns, share) => ns.sh(`rm ${share}/filler`),
  },
  {
    name: "a read-only data folder",
    problem: "read-only",
    theme: "light",
    text: "Kiv can't save changes: its data folder is read-only",
    break: (ns, share) => ns.sh(`mount --bind ${share}/Kiv ${share}/Kiv && mount -o remount,bind,ro ${share}/Kiv`),
    // Writable again: the folder as it is outside the namespace.
    mend: null,
  },
  {
    name: "a read-only data folder, in the glass theme",
    problem: "read-only",
    theme: "glass",
    text: "Kiv can't save changes: its data folder is read-only",
    break: (ns, share) => ns.sh(`mount --bind ${share}/Kiv ${share}/Kiv && mount -o remount,bind,ro ${share}/Kiv`),
    mend: null,
  },
];

for (const c of cases) {
  test(`on ${c.name} the stored state is shown, the user is told once, and nothing stored is lost`, async (t) => {
    const session = await makeSession();
    const site = await startSite();
    t.after(async () => {
      await site.close();
      await session.close();
    });
    const share = session.env.XDG_DATA_HOME;
    const data = path.join(share, "Kiv", "interface");
    const stored = await seed(session, site, c.theme);
    const ns = await mountNamespace(t);
    await c.break(ns, share, session.root);
    const before = digests(ns.outside(data));
    assert.ok(Object.keys(before).some((f) => f.endsWith("localstorage.sqlite3")), "the first run left its database");

    const kiv = await startKiv(session, ns.start());
    t.after(() => kiv.stop());
    await showsSeeded(kiv, stored);
    await waitFor(async () => (await notice(kiv)) === c.problem, { what: "the notice", timeout: INPUT_WAIT });
    assert.equal(await kiv.eval(`return document.querySelector("[data-kiv-storage-headline]").textContent`), c.text);
    assert.equal(await kiv.eval(`return document.querySelectorAll("[data-kiv-storage-notice]").length`), 1);

    // Legible on screen: the headline's ink stands out from the notice's ground.
    const box = await kiv.eval(`const r = document.querySelector("[data-kiv-storage-headline]").getBoundingClientRect();
      return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);
    await waitFor(async () => (await contrast(await screenshot(kiv.proc.pid, path.join(session.root, "notice.png")), box)) >= 4.5, {
      what: "the notice's headline drawn legibly",
      timeout: INPUT_WAIT,
    });

    // The window works on as ever: a new tab by the keyboard, the notice put away by a click.
    const win = await activeMainWindow(kiv.proc.pid);
    await press("ctrl+t");
    await waitFor(async () => (await rows(kiv)).length === stored["kiv-state"].state.tabs.length + 1, {
      what: "the new tab",
      timeout: INPUT_WAIT,
    });
    await clickOn(kiv, win, bySelector('button[aria-label="Hide this notice"]'), "the notice's hide button");
    await waitFor(async () => (await notice(kiv)) === null, { what: "the notice to go", timeout: INPUT_WAIT });
    await click(kiv, win, 'button[aria-label="Close"]');
    await waitFor(() => kiv.proc.exitCode !== null || kiv.proc.signalCode !== null, { what: "the window to close", timeout: INPUT_WAIT });

    // Not a byte of what was stored has changed, and the run's private copy is gone.
    assert.deepEqual(digests(ns.outside(data)), before);
    assert.deepEqual(readdirSync(session.env.XDG_RUNTIME_DIR).filter((n) => n.startsWith("kiv-interface-")), []);

    // With room again, the next start shows the stored state, and no notice.
    if (c.mend) await c.mend(ns, share);
    const again = await startKiv(session, c.mend ? ns.start() : {});
    t.after(() => again.stop());
    await showsSeeded(again, stored);
    assert.equal(await notice(again), null);
    // A start that could write has kept a copy of the good database.
    await waitFor(() => existsSync(path.join(c.mend ? ns.outside(data) : data, "kiv-last-good")), { what: "the copy of the good start" });
  });
}
