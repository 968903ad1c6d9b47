// Downloads as a user meets them in the real program, by real clicks: a slow download shows how
// far it is and stops when its ✕ is clicked, leaving no file and no transfer; files a page makes
// (a blob saved by its Export button, a data: link) end as files of exactly their bytes; a
// download that fails says why, in either language; Escape closes the downloads pop-up.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { e2eBinary, makeSession, waitFor } from "./lib/kiv.mjs";
import { clickAt, pointAt, press, INPUT_WAIT } from "./lib/input.mjs";
import { loaded, startOn, startSite } from "./lib/restored.mjs";
import { UI_POPUP } from "./lib/popup.mjs";

const MB = 1024 * 1024;
// Bytes no text decoding would leave alone.
const MADE = [0, 1, 127, 128, 254, 255, 13, 10, 0x4b, 0x69, 0x76];
const DATA = Buffer.from("data: link bytes\n\u0000\u00ff", "latin1");

function pages(transfers) {
  return (req, res, url) => {
    const attachment = (name, size) => {
      res.setHeader("content-type", "application/octet-stream");
      res.setHeader("content-disposition", `attachment; filename="${name}"`);
      res.setHeader("content-length", String(size));
    };
    if (url.pathname === "/slow") {
      // 60 MB at a megabyte every 200 ms: a minute's transfer, unless it is stopped.
      attachment("slow.bin", 60 * MB);
      const transfer = { closed: false, sent: 0 };
      transfers.push(transfer);
      const timer = setInterval(() => {
        if (transfer.sent >= 60) return clearInterval(timer), res.end();
        res.write(Buffer.alloc(MB, 0x61));
        transfer.sent++;
      }, 200);
      res.on("close", () => {
        clearInterval(timer);
        transfer.closed = true;
      });
      return true;
    }
    if (url.pathname === "/dropped") {
      // Half of what it promised, then the connection goes.
      attachment("dropped.bin", 4 * MB);
      res.write(Buffer.alloc(2 * MB, 0x62), () => setTimeout(() => res.socket.destroy(), 300));
      return true;
    }
    if (url.pathname === "/big") {
      attachment("big.bin", 8 * MB);
      res.end(Buffer.alloc(8 * MB, 0x63));
      return true;
    }
    res.setHeader("content-type", "text/html; charset=utf-8");
    const data = `data:application/octet-stream;base64,${DATA.toString("base64")}`;
    res.end(`<!doctype html><title>${url.pathname}</title><body style="margin:0;font:24px sans-serif">
      <p><a id="slow" href="/slow">slow</a> <a id="dropped" href="/dropped">dropped</a> <a id="big" href="/big">big</a></p>
      <p><button id="export" onclick="save()">Export</button> <a id="data" href="${data}" download="data.bin">data</a></p>
      <script>
        // As a web application's Export button does: a file made in the page, saved by a link.
        function save() {
          const a = document.createElement("a");
          a.href = URL.createObjectURL(new Blob([new Uint8Array(${JSON.stringify(MADE)})], { type: "application/octet-stream" }));
          a.download = "export.bin";
          document.body.appendChild(a);
          a.click();
        }
      </script></body>`);
    return true;
  };
}

async function start(t, { ru = false, binary, transfers = [] } = {}) {
  const session = await makeSession();
  t.after(() => session.close());
  const downloads = path.join(session.home, "Downloads");
  mkdirSync(downloads, { recursive: true });
  const site = await startSite(pages(transfers));
  const started = await startOn(t, site, [site.url("/start")], { ru, session, binary: binary?.(downloads) });
  await loaded(started.kiv, started.tabs[0].id, "/start");
  return { ...started, site, downloads, transfers, session };
}

const clickIn = async (kiv, win, selector, label) => clickAt(win, await pointAt(kiv, selector, label));

// The downloads pop-up, opened with its toolbar button; its rows as they stand.
async function openDownloads(kiv, win, ru) {
  await clickIn(kiv, win, `button[aria-label="${ru ? "Загрузки" : "Downloads"}"]`, "main");
  await waitFor(() => kiv.eval("return document.readyState === 'complete' && !!document.querySelector('.card')", UI_POPUP).catch(() => false), {
    what: "the downloads pop-up",
    timeout: INPUT_WAIT,
  });
}
const rows = (kiv) =>
  kiv
    .eval(
      `return [...document.querySelectorAll(".dl")].map((r) => ({ name: r.querySelector(".dlname").textContent,
        sub: r.querySelector(".dlsub").textContent, bar: r.querySelector(".dlfill")?.style.width ?? null,
        done: !!r.querySelector('a[href^="kiv-ui://open:"]') }))`,
      UI_POPUP,
    )
    .catch(() => []);
const rowOf = async (kiv, name) => (await rows(kiv)).find((r) => r.name === name);

test("a slow download shows its progress, and its ✕ stops it: no file, no transfer; Escape closes the pop-up", async (t) => {
  const { kiv, win, tabs, downloads, transfers } = await start(t);
  await clickIn(kiv, win, "#slow", tabs[0].id);
  await openDownloads(kiv, win, false);
  const running = await waitFor(
    async () => {
      const row = await rowOf(kiv, "slow.bin");
      return row && /^\d+\.\d MB of 60\.0 MB$/.test(row.sub) && parseFloat(row.bar) > 0 ? row : null;
    },
    { what: "the download's progress", timeout: INPUT_WAIT },
  );
  assert.equal(transfers[0].closed, false, JSON.stringify(running));

  await clickIn(kiv, win, 'a[href^="kiv-ui://cancel:"]', UI_POPUP);
  await waitFor(async () => (await rowOf(kiv, "slow.bin"))?.sub === "Cancelled", { what: "the row cancelled", timeout: INPUT_WAIT });
  await waitFor(() => transfers[0].closed, { what: "the transfer stopped" });
  assert.ok(transfers[0].sent < 60, `${transfers[0].sent} of 60 MB sent`);
  assert.deepEqual(readdirSync(downloads), [], "no file, whole or partial, is left");

  // The pop-up has the keyboard: Escape closes it.
  await press("Escape");
  await waitFor(async () => !(await kiv.webviews()).some((v) => v.label === UI_POPUP), { what: "the pop-up closed", timeout: INPUT_WAIT });
});

test("files a page makes are saved with their exact bytes: an Export button's blob and a data: link", async (t) => {
  const { kiv, win, tabs, downloads } = await start(t);
  const label = tabs[0].id;
  await clickIn(kiv, win, "#export", label);
  await clickIn(kiv, win, "#data", label);
  await waitFor(() => existsSync(path.join(downloads, "export.bin")) && existsSync(path.join(downloads, "data.bin")), {
    what: "both files",
    timeout: INPUT_WAIT,
  });
  await waitFor(() => readdirSync(downloads).sort().join(",") === "data.bin,export.bin", { what: "the files finished" });
  assert.deepEqual([...readFileSync(path.join(downloads, "export.bin"))], MADE);
  assert.deepEqual(readFileSync(path.join(downloads, "data.bin")), DATA);
  assert.equal(await kiv.eval("return location.pathname", label), "/start", "a data: link is a download, never a page");
  await openDownloads(kiv, win, false);
  await waitFor(async () => JSON.stringify((await rows(kiv)).map((r) => [r.name, r.done]).sort()) === '[["data.bin",true],["export.bin",true]]', {
    what: "both listed as done",
  });
  assert.equal((await rowOf(kiv, "export.bin")).sub, "127.0.0.1", "a page's file comes from that page's host");
});

test("a failed download says why: the connection lost, the disk full", async (t) => {
  // A download folder of 3 MB of its own, in a mount namespace of the program's.
  const wrapper = (downloads) => {
    const script = path.join(path.dirname(downloads), "small-downloads.sh");
    writeFileSync(script, `#!/bin/sh\nexec unshare -m sh -c 'mount -t tmpfs -o size=3m tmpfs "$0" && exec "$1"' ${JSON.stringify(downloads)} ${JSON.stringify(e2eBinary)}\n`);
    chmodSync(script, 0o755);
    return script;
  };
  const { kiv, win, tabs, downloads } = await start(t, { binary: wrapper });
  await clickIn(kiv, win, "#dropped", tabs[0].id);
  await clickIn(kiv, win, "#big", tabs[0].id);
  await openDownloads(kiv, win, false);
  await waitFor(async () => (await rowOf(kiv, "dropped.bin"))?.sub === "Failed: connection lost", { what: "the dropped one", timeout: INPUT_WAIT });
  await waitFor(async () => (await rowOf(kiv, "big.bin"))?.sub === "Failed: disk full", { what: "the big one", timeout: INPUT_WAIT });
  assert.deepEqual(readdirSync(downloads), []);
});

test("in Russian: a download folder that can't be written to", async (t) => {
  const wrapper = (downloads) => {
    const script = path.join(path.dirname(downloads), "read-only-downloads.sh");
    writeFileSync(
      script,
      `#!/bin/sh\nexec unshare -m sh -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$1"' ${JSON.stringify(downloads)} ${JSON.stringify(e2eBinary)}\n`,
    );
    chmodSync(script, 0o755);
    return script;
  };
  const { kiv, win, tabs } = await start(t, { ru: true, binary: wrapper });
  await clickIn(kiv, win, "#big", tabs[0].id);
  await openDownloads(kiv, win, true);
  await waitFor(async () => (await rowOf(kiv, "big.bin"))?.sub === "Не удалось: нет прав на запись", { what: "the refused one", timeout: INPUT_WAIT });
});
