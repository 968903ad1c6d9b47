// Tab web views in the real program: pages from a loopback server, the tunnel through a
// real SOCKS5 server. Port 10808 is the tunnel's fixed port, so every test that needs it
// lives in this file, and the tests here run one after another.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { makeSession, startKiv, waitFor, sleep } from "./lib/kiv.mjs";

const SOCKS_PORT = 10808;
const TAB = "3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0d";
const TAB2 = "7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";

// A loopback site; every request is remembered with the connection's remote port.
async function startSite() {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push({ url: req.url, host: req.headers.host, port: req.socket.remotePort });
    const u = new URL(req.url, "http://x");
    const html = (body) => {
      res.setHeader("content-type", "text/html; charset=utf-8");
      res.end(`<!doctype html><html><head><title>${u.pathname}</title></head><body>${body}</body></html>`);
    };
    if (u.pathname === "/files/report.txt") {
      res.setHeader("content-type", "application/octet-stream");
      res.setHeader("content-disposition", 'attachment; filename="report.txt"');
      return res.end("downloaded body\n");
    }
    if (u.pathname === "/framed") {
      // The frame is of another site: localhost is not 127.0.0.1.
      return html(`top<iframe id="f" src="http://localhost:${site.port}/child"></iframe>`);
    }
    if (u.pathname === "/child") {
      return html(`<script>parent.postMessage('child-ready', '*');
        addEventListener('message', (e) => { if (e.data === 'go') location.href = 'kiv-cmd://close-tab'; });</script>`);
    }
    return html(`page ${u.pathname}`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const site = {
    server,
    requests,
    port: server.address().port,
    url: (p) => `http://127.0.0.1:${server.address().port}${p}`,
    hits: (p) => requests.filter((r) => r.url === p).length,
    close: () => new Promise((r) => server.close(r)),
  };
  return site;
}

async function startProgram(t, { env = {} } = {}) {
  const session = await makeSession();
  const site = await startSite();
  const kiv = await startKiv(session, { env });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  return { session, site, kiv };
}

const ok = { ok: true, value: null };

function createArgs(label, url, extra = {}) {
  return { label, url, x: 0, y: 40, width: 800, height: 600, glass: false, adblock: true, proxy: false, ...extra };
}

async function view(kiv, label) {
  return (await kiv.webviews()).find((v) => v.label === label);
}

// Runs js in a tab once its page has loaded (the test control evaluates in any web view).
async function inTab(kiv, label, js) {
  await waitFor(() => kiv.eval("return document.readyState === 'complete'", label), { what: `${label} to load` });
  return kiv.eval(js, label);
}

test("create, reuse, navigate, eval, zoom, bounds and destroy, with their log lines", async (t) => {
  const { site, kiv } = await startProgram(t);
  const url = site.url("/one");

  // Arguments are read in order; the first bad one is refused before anything is logged.
  const missing = await kiv.invoke("webview_create", { ...createArgs(TAB, url), proxy: undefined });
  assert.equal(missing.ok, false);
  assert.match(missing.error, /webview_create/);
  assert.match(missing.error, /proxy/);
  const badType = await kiv.invoke("webview_create", createArgs(TAB, url, { x: "0" }));
  assert.match(badType.error, /'x'/);
  assert.equal(kiv.stderrLines().filter((l) => l.includes("webview_create")).length, 0);

  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, url, { x: -100000, y: -100000, width: 1280, height: 800 })), ok);
  await kiv.waitForStderr(`[kiv] webview_create OK label=${TAB}`);
  assert.ok(
    kiv.stderrLines().includes(`[kiv] webview_create label=${TAB} url=${url} glass=false x=-100000 y=-100000 w=1280 h=800`),
  );
  await waitFor(() => site.hits("/one") === 1, { what: "the first page load" });

  // Same label again: only moved, the page and its address stay.
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/other"), { x: 10.5, y: 40, width: 0, height: -5, glass: true })), ok);
  await kiv.waitForStderr(`[kiv] webview_create reuse label=${TAB} (reposition only)`);
  assert.ok(kiv.stderrLines().includes(`[kiv] webview_create label=${TAB} url=${site.url("/other")} glass=true x=10.5 y=40 w=0 h=-5`));
  let v = await view(kiv, TAB);
  assert.deepEqual(v.rect, { x: 10.5, y: 40, width: 1, height: 1 });
  assert.equal(v.uri, url);
  await sleep(300);
  assert.equal(site.hits("/other"), 0);

  // A blocked or unparsable address never moves an existing tab.
  const before = (await view(kiv, TAB)).rect;
  const ftp = await kiv.invoke("webview_create", createArgs(TAB, "ftp://127.0.0.1/x", { x: 500 }));
  assert.match(ftp.error, /blocked scheme: ftp$/);
  const bad = await kiv.invoke("webview_create", createArgs(TAB, "http://[::1", { x: 500 }));
  assert.equal(bad.ok, false);
  assert.deepEqual((await view(kiv, TAB)).rect, before);
  for (const [address, scheme] of [["kiv://newtab", "kiv"], ["about:blank", "about"], ["file:///etc/passwd", "file"]]) {
    const r = await kiv.invoke("webview_create", createArgs(TAB2, address));
    assert.match(r.error, new RegExp(`blocked scheme: ${scheme}$`), address);
  }
  assert.equal(await view(kiv, TAB2), undefined);
  // Only the entry line for a refused address.
  assert.equal(kiv.stderrLines().filter((l) => l.startsWith(`[kiv] webview_create`) && l.includes(TAB2) && !l.includes(" url=")).length, 0);

  // Navigate, eval, zoom, bounds.
  assert.deepEqual(await kiv.invoke("webview_set_bounds", { label: TAB, x: 0, y: 40, width: 900, height: 500 }), ok);
  assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB, url: site.url("/two") }), ok);
  await waitFor(() => inTab(kiv, TAB, "return location.pathname === '/two' && document.readyState === 'complete'"), {
    what: "the navigation",
  });
  assert.deepEqual(await kiv.invoke("webview_eval", { label: TAB, js: "document.title = 'set by eval'" }), ok);
  await waitFor(() => inTab(kiv, TAB, "return document.title === 'set by eval'"), { what: "the script to run" });
  for (const [factor, zoom] of [[10, 5], [0.1, 0.25], [1, 1], [1.75, 1.75]]) {
    assert.deepEqual(await kiv.invoke("webview_set_zoom", { label: TAB, factor }), ok);
    await waitFor(async () => (await view(kiv, TAB)).zoom === zoom, { what: `zoom ${zoom}` });
  }
  const nav = await kiv.invoke("webview_navigate", { label: TAB, url: "http://exa mple.test/" });
  assert.equal(nav.ok, false);

  // Unknown labels, for every command that names one.
  for (const [cmd, args] of [
    ["webview_navigate", { url: site.url("/x") }],
    ["webview_eval", { js: "1" }],
    ["webview_set_bounds", { x: 0, y: 0, width: 1, height: 1 }],
    ["webview_set_zoom", { factor: 1 }],
    ["webview_destroy", {}],
  ]) {
    const r = await kiv.invoke(cmd, { label: "no-such-tab", ...args });
    assert.equal(r.ok, false, cmd);
    assert.match(r.error, /webview 'no-such-tab' not found$/, cmd);
  }
  await kiv.waitForStderr("[kiv] webview_destroy label=no-such-tab");

  // Very large and negative rectangles never crash the shell.
  for (const rect of [{ x: 1e300, y: -1e300, width: 1e308, height: 1e308 }, { x: -5, y: -5, width: -1e9, height: 0 }]) {
    assert.deepEqual(await kiv.invoke("webview_set_bounds", { label: TAB, ...rect }), ok);
  }
  assert.deepEqual(await kiv.invoke("webview_exists", { label: "main" }), { ok: true, value: true });

  // Destroy frees the label at once; a new tab of that label is a new web view.
  await inTab(kiv, TAB, "window.__mark = 'old'; return true");
  assert.deepEqual(await kiv.invoke("webview_destroy", { label: TAB }), ok);
  assert.deepEqual(await kiv.invoke("webview_exists", { label: TAB }), { ok: true, value: false });
  assert.equal(await view(kiv, TAB), undefined);
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/three"))), ok);
  assert.equal(await inTab(kiv, TAB, "return String(window.__mark)"), "undefined");
  assert.equal(kiv.stderrLines().filter((l) => l === `[kiv] webview_create OK label=${TAB}`).length, 2);
  assert.ok(kiv.stderrLines().includes(`[kiv] webview_destroy label=${TAB}`));

  // The interface's own web view is found, but is not a tab to move or close.
  assert.match((await kiv.invoke("webview_destroy", { label: "main" })).error, /main/);
  assert.deepEqual(await kiv.invoke("webview_exists", { label: "main" }), { ok: true, value: true });

  // A label the shell refuses fails when the view is added, with the error line.
  const refused = await kiv.invoke("webview_create", createArgs("bad label", site.url("/x")));
  assert.equal(refused.ok, false);
  assert.ok(kiv.stderrLines().some((l) => l.startsWith("[kiv] webview_create ERR label=bad label: ")));
  assert.deepEqual(await kiv.invoke("webview_exists", { label: "bad label" }), { ok: true, value: false });
  assert.equal(kiv.stdout, "");
});
