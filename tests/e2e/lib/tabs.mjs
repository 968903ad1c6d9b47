// Shared pieces of the tab web-view tests: a loopback site, a program start with its own
// session, and small readers of the tab state.
import http from "node:http";
import { makeSession, startKiv, waitFor } from "./kiv.mjs";

export const TAB = "3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0d";
export const TAB2 = "7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";

// A loopback site; every request is remembered with the connection's remote port.
export async function startSite() {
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
    // Paints nothing of its own and writes light text, as a page's dark style does.
    if (u.pathname === "/bare-light") return html(`<style>body { color: #eee }</style>page ${u.pathname}`);
    if (u.pathname === "/framed") {
      // One frame of another site (localhost is not 127.0.0.1), one of the page's own.
      return html(`top<iframe id="f" src="http://localhost:${site.port}/child"></iframe><iframe id="s" src="/same"></iframe>`);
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

// A program start with its own session and a loopback site (this file's, unless a test brings
// its own).
export async function startProgram(t, { env = {}, prepare, site: makeSite = startSite } = {}) {
  const session = await makeSession();
  if (prepare) prepare(session);
  const site = await makeSite();
  const kiv = await startKiv(session, { env });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  return { session, site, kiv };
}

export const ok = { ok: true, value: null };

export function createArgs(label, url, extra = {}) {
  return { label, url, x: 0, y: 40, width: 800, height: 600, glass: false, adblock: true, proxy: false, ...extra };
}

export async function view(kiv, label) {
  return (await kiv.webviews()).find((v) => v.label === label);
}

// Runs js in a tab once its page has loaded (the test control evaluates in any web view);
// the empty document a new view starts with is complete at once, so it does not count.
export async function inTab(kiv, label, js) {
  await waitFor(() => kiv.eval("return location.protocol === 'http:' && document.readyState === 'complete'", label), {
    what: `${label} to load`,
  });
  return kiv.eval(js, label);
}
