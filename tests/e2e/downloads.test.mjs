// The downloads list in the real program: a download from a loopback server reaches the
// interface's list, its native pop-up shows it, and "Folder" asks the file manager to show the
// file.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";

const TAB = "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const UI = "kiv-ui-popup";
const FILE = "Tom & Jerry's notes.txt";

async function startSite() {
  const server = http.createServer((req, res) => {
    if (req.url === "/file") {
      res.setHeader("content-type", "application/octet-stream");
      res.setHeader("content-disposition", `attachment; filename*=UTF-8''${encodeURIComponent(FILE)}`);
      return res.end("notes\n");
    }
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end("<!doctype html><title>start</title>start");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { url: (p) => `http://127.0.0.1:${server.address().port}${p}`, close: () => new Promise((r) => server.close(r)) };
}

// Method calls to the file manager as they cross the session bus; nothing owns its name here,
// so the call is seen and then fails, which the interface ignores.
function watchFileManager(address) {
  const monitor = spawn("dbus-monitor", ["--address", address, "type='method_call',interface='org.freedesktop.FileManager1'"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const seen = { text: "", stop: () => monitor.kill() };
  monitor.stdout.on("data", (d) => (seen.text += d));
  return seen;
}

const button = (kiv, label) =>
  kiv.eval(`const b = document.querySelector('button[aria-label="${label}"]');
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return { right: r.right, bottom: r.bottom, badge: b.querySelector('[data-testid="downloads-badge"]')?.textContent ?? null };`);

test("a real download is listed in the downloads pop-up, and Folder reveals its file", async (t) => {
  const session = await makeSession();
  const downloads = path.join(session.home, "dl");
  mkdirSync(downloads, { recursive: true });
  mkdirSync(path.join(session.home, ".config"), { recursive: true });
  writeFileSync(path.join(session.home, ".config/user-dirs.dirs"), `XDG_DOWNLOAD_DIR="$HOME/dl"\n`);
  const site = await startSite();
  const kiv = await startKiv(session);
  const fm = watchFileManager(session.env.DBUS_SESSION_BUS_ADDRESS);
  t.after(async () => {
    fm.stop();
    await kiv.stop();
    await site.close();
    await session.close();
  });

  await waitFor(() => button(kiv, "Downloads"), { what: "the downloads button" });
  const created = await kiv.invoke("webview_create", {
    label: TAB, url: site.url("/start"), x: 0, y: 300, width: 600, height: 300, glass: false, adblock: true, proxy: false,
  });
  assert.deepEqual(created, { ok: true, value: null });
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && location.pathname === '/start'", TAB), {
    what: "the tab to load",
  });
  await kiv.eval("location.href = '/file'; return true", TAB);

  // Finished downloads are kept in the interface's record; the path is where the file went.
  const record = await waitFor(
    async () => {
      const r = await kiv.eval("return JSON.parse(localStorage.getItem('kiv-downloads') || 'null')");
      return r?.state.items.length === 1 ? r.state.items[0] : null;
    },
    { what: "the finished download in the list" },
  );
  assert.equal(record.status, "done");
  assert.equal(record.name, FILE);
  assert.equal(record.path, path.join(downloads, FILE));
  assert.equal(record.url, site.url("/file"));
  const before = await button(kiv, "Downloads");
  assert.equal(before.badge, "1");

  await kiv.eval(`document.querySelector('button[aria-label="Downloads"]').click(); return true`);
  const popup = await waitFor(async () => (await kiv.webviews()).find((v) => v.label === UI), { what: "the pop-up" });
  const width = await kiv.eval("return window.innerWidth");
  assert.deepEqual(popup.rect, {
    x: Math.round(Math.max(8, Math.min(before.right - 340, width - 340 - 8))),
    y: Math.round(before.bottom + 6),
    width: 340,
    height: 108,
  });
  const shown = await waitFor(() => kiv.eval("return document.readyState === 'complete' && document.body.innerText", UI), {
    what: "the pop-up's page",
  });
  assert.match(shown, /Downloads/);
  assert.ok(shown.includes(FILE), shown);
  assert.match(shown, /127\.0\.0\.1/);
  // The name stands as text in the page, escaped where it is markup.
  assert.equal(await kiv.eval("return document.querySelector('.dlname').textContent", UI), FILE);
  assert.equal((await button(kiv, "Downloads")).badge, null);

  await kiv.eval(`document.querySelector('a[href^="kiv-ui://reveal:"]').click(); return true`, UI);
  const sent = await waitFor(() => fm.text.match(/member=ShowItems\s+array \[\s+string "([^"]+)"/)?.[1], {
    what: "ShowItems on the bus",
  });
  assert.equal(fileURLToPath(sent), record.path);

  // Its button again closes it.
  await kiv.eval(`document.querySelector('button[aria-label="Downloads"]').click(); return true`);
  await waitFor(async () => !(await kiv.webviews()).some((v) => v.label === UI), { what: "the pop-up to close" });
});
