// Downloads of tab web views in the real program, from a loopback site: what the engine can't
// show becomes a download as surely as what is sent as an attachment, download links save their
// file, and a name too long for the file system is shortened rather than costing the user a file.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import path from "node:path";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { waitFor } from "./lib/kiv.mjs";
import { TAB, createArgs, inTab, ok, startProgram, view } from "./lib/tabs.mjs";

// Bytes no text decoding would leave alone.
const bytes = (tag) => Buffer.concat([Buffer.from(`${tag}\n`), Buffer.from([0, 1, 0x7f, 0x80, 0xfe, 0xff, 0x0d, 0x0a])]);
const PDF = Buffer.from(
  "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj " +
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n",
);

// What a page links to, by path: its type, whether it comes as an attachment (and under what
// name), and its body.
const files = new Map();
const serve = (name, type, body, attachment = null) => files.set(`/files/${name}`, { type, body, attachment });

const LONG = `${"a".repeat(249)}.txt`; // 253 bytes
const CYRILLIC = `${"ж".repeat(148)}.txt`; // 300 bytes

const START = `<a id="link-http" href="/files/notes.txt" download>notes</a>
<a id="link-named" href="/files/notes.txt" download="renamed notes.txt">renamed</a>
<script>
  // A page that makes a file and saves it through a download link, as web applications do.
  function save_blob() {
    const a = document.createElement("a");
    a.id = "link-blob";
    a.href = URL.createObjectURL(new Blob(["made in the page\\n", new Uint8Array([0, 255])], { type: "text/plain" }));
    a.download = "made.txt";
    document.body.appendChild(a);
    a.click();
  }
</script>`;

async function startSite() {
  const server = http.createServer((req, res) => {
    const u = new URL(req.url, "http://x");
    const file = files.get(u.pathname);
    if (file) {
      res.setHeader("content-type", file.type);
      if (file.attachment) res.setHeader("content-disposition", file.attachment);
      return res.end(file.body);
    }
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(`<!doctype html><html><head><title>start</title></head><body>${u.pathname === "/start" ? START : "page"}</body></html>`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: (p) => `http://127.0.0.1:${server.address().port}${p}`,
    close: () => new Promise((r) => server.close(r)),
  };
}

// A program whose download folder is ~/Downloads (no user-dirs file), laid out by prepare.
async function start(t, prepare = () => {}) {
  let downloads;
  const { kiv, site } = await startProgram(t, {
    site: startSite,
    prepare(session) {
      downloads = path.join(session.home, "Downloads");
      prepare(downloads);
    },
  });
  await kiv.record("kiv-download");
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/start"))), ok);
  await inTab(kiv, TAB, "return location.pathname === '/start'");
  return { kiv, site, downloads };
}

// The start and finish events of the download of url, once it has finished, without the id that
// both carry (the same one, which no other download has).
async function downloadOf(kiv, url) {
  const events = await waitFor(
    async () => {
      const events = (await kiv.events("kiv-download")).filter((e) => e.url === url && e.phase !== "progress");
      return events.some((e) => e.phase === "finish") ? events : null;
    },
    { what: `the download of ${url}` },
  );
  const ids = new Set(events.map((e) => e.id));
  assert.equal(ids.size, 1, JSON.stringify(events));
  assert.match([...ids][0], /^[0-9a-f-]{36}$/);
  return events.map(({ id: _id, ...rest }) => rest);
}

function assertSaved(events, url, file, body) {
  assert.deepEqual(events, [
    { name: path.basename(file), path: file, phase: "start", url },
    { path: file, phase: "finish", success: true, url },
  ]);
  assert.deepEqual(readFileSync(file), body);
}

// The tab still shows the page it showed, by its own account and by the engine's.
async function assertStillOn(kiv, site, pathname) {
  assert.equal(await kiv.eval("return location.href", TAB), site.url(pathname));
  assert.equal((await view(kiv, TAB)).uri, site.url(pathname));
}

const ZIP = bytes("PK\u0003\u0004 zip");
const OCTETS = bytes("octets");
const TEXT = Buffer.from("plain text, shown or saved\n");
const cases = [
  // [file, type, body, attachment, becomes]
  ["archive.zip", "application/zip", ZIP, false, "download"],
  ["sent-archive.zip", "application/zip", ZIP, true, "download"],
  ["tool.bin", "application/octet-stream", OCTETS, false, "download"],
  ["sent-tool.bin", "application/octet-stream", OCTETS, true, "download"],
  // The engine shows PDFs in its own viewer and text as a page, unless they come as attachments.
  ["paper.pdf", "application/pdf", PDF, false, "shown"],
  ["sent-paper.pdf", "application/pdf", PDF, true, "download"],
  ["readme.txt", "text/plain", TEXT, false, "shown"],
  ["sent-readme.txt", "text/plain", TEXT, true, "download"],
];
for (const [name, type, body, attachment] of cases) serve(name, type, body, attachment ? `attachment; filename="${name}"` : null);
serve("notes.txt", "text/plain", Buffer.from("notes from a download link\n"));
serve("long", "text/plain", Buffer.from("the new one\n"), `attachment; filename="${LONG}"`);
serve("cyrillic", "text/plain", Buffer.from("кириллица\n"), `attachment; filename*=UTF-8''${encodeURIComponent(CYRILLIC)}`);

test("a response the engine can't show is downloaded like an attachment; the tab keeps its page", async (t) => {
  const { kiv, site, downloads } = await start(t);
  for (const [name, , body, attachment, becomes] of cases) {
    await t.test(`${name}${attachment ? " as an attachment" : ""}`, async () => {
      const url = site.url(`/files/${name}`);
      await inTab(kiv, TAB, `location.href = ${JSON.stringify(url)}; return true`);
      if (becomes === "download") {
        assertSaved(await downloadOf(kiv, url), url, path.join(downloads, name), body);
        await assertStillOn(kiv, site, "/start");
      } else {
        await waitFor(async () => (await view(kiv, TAB)).uri === url, { what: `the tab to show ${name}` });
        assert.equal((await kiv.events("kiv-download")).filter((e) => e.url === url).length, 0);
        assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB, url: site.url("/start") }), ok);
        await waitFor(() => inTab(kiv, TAB, "return location.pathname === '/start'"), { what: "the start page again" });
      }
    });
  }
  assert.deepEqual(readdirSync(downloads).sort(), cases.filter((c) => c[4] === "download").map((c) => c[0]).sort());
});

test("download links save their file, from the site and from a blob the page made", async (t) => {
  const { kiv, site, downloads } = await start(t);
  const notes = site.url("/files/notes.txt");
  const body = Buffer.from("notes from a download link\n");

  await inTab(kiv, TAB, "document.getElementById('link-http').click(); return true");
  assertSaved(await downloadOf(kiv, notes), notes, path.join(downloads, "notes.txt"), body);
  await assertStillOn(kiv, site, "/start");

  // The attribute's value names the file.
  await kiv.eval("window.__events['kiv-download'].length = 0; return true");
  await inTab(kiv, TAB, "document.getElementById('link-named').click(); return true");
  assertSaved(await downloadOf(kiv, notes), notes, path.join(downloads, "renamed notes.txt"), body);

  await inTab(kiv, TAB, "save_blob(); return true");
  const blob = await kiv.eval("return document.getElementById('link-blob').href", TAB);
  assert.match(blob, /^blob:http:\/\/127\.0\.0\.1:\d+\//);
  assertSaved(
    await downloadOf(kiv, blob),
    blob,
    path.join(downloads, "made.txt"),
    Buffer.concat([Buffer.from("made in the page\n"), Buffer.from([0, 255])]),
  );
  await assertStillOn(kiv, site, "/start");
});

test("a name too long for the file system is shortened; the file already there stays as it was", async (t) => {
  const { kiv, site, downloads } = await start(t, (downloads) => {
    mkdirSync(downloads, { recursive: true });
    writeFileSync(path.join(downloads, LONG), "precious\n");
  });
  assert.equal(Buffer.byteLength(LONG), 253);
  assert.equal(Buffer.byteLength(CYRILLIC), 300);

  const long = site.url("/files/long");
  await inTab(kiv, TAB, `location.href = ${JSON.stringify(long)}; return true`);
  const events = await downloadOf(kiv, long);
  assert.equal(readFileSync(path.join(downloads, LONG), "utf8"), "precious\n");
  // The engine writes beside the destination under a longer working name, which must fit too.
  assertSaved(events, long, path.join(downloads, `${"a".repeat(240)}.txt`), Buffer.from("the new one\n"));

  const cyrillic = site.url("/files/cyrillic");
  await inTab(kiv, TAB, `location.href = ${JSON.stringify(cyrillic)}; return true`);
  assertSaved(await downloadOf(kiv, cyrillic), cyrillic, path.join(downloads, `${"ж".repeat(120)}.txt`), Buffer.from("кириллица\n"));
  assert.deepEqual(readdirSync(downloads).sort(), [LONG, `${"a".repeat(240)}.txt`, `${"ж".repeat(120)}.txt`].sort());
  await assertStillOn(kiv, site, "/start");
});

test("with no place to put it, a download fails at once and says why", async (t) => {
  // A file where the download folder should be: nothing can be made in it.
  const { kiv, site, downloads } = await start(t, (downloads) => writeFileSync(downloads, "not a folder\n"));
  const url = site.url("/files/sent-readme.txt");
  await inTab(kiv, TAB, `location.href = ${JSON.stringify(url)}; return true`);
  const events = await downloadOf(kiv, url);
  assert.deepEqual(events, [
    { name: "sent-readme.txt", path: "", phase: "start", url },
    { path: null, phase: "finish", reason: "failed", success: false, url },
  ]);
  const line = await kiv.waitForStderr(/^\[kiv\] download failed: /);
  assert.ok(line.includes(url) && line.includes("sent-readme.txt"), line);
  assert.equal(readFileSync(downloads, "utf8"), "not a folder\n");
  assert.equal(existsSync(`${downloads}.wkdownload`), false);
  await assertStillOn(kiv, site, "/start");
});
