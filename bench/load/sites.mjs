// Loopback sites for the memory benchmarks: each on a host of its own (127.0.0.1 and up), so each
// is a site of its own to the engine, serving a page of some weight that tells the bench it has
// loaded; and a count of the web processes in a program's tree.
import http from "node:http";
import { readFileSync } from "node:fs";
import { processTree } from "../../tests/e2e/lib/procs.mjs";

// A page of some weight: text, a script's objects and a canvas. Its load event requests
// /loaded?t=<its own t>.
export const page = (host) => `<!doctype html><title>${host}</title><body>
  ${Array.from({ length: 400 }, (_, i) => `<p class="p${i % 9}">paragraph ${i} of ${host}</p>`).join("")}
  <canvas id="c" width="800" height="600"></canvas><script>
    window.data = Array.from({ length: 200000 }, (_, i) => ({ i, s: "item " + i }));
    const g = document.getElementById("c").getContext("2d");
    for (let i = 0; i < 400; i++) { g.fillStyle = "hsl(" + i + ",60%,50%)"; g.fillRect(i * 2, i, 60, 60); }
    addEventListener("load", () => { const b = new Image(); b.src = "/loaded?t=" + new URLSearchParams(location.search).get("t"); });
  </script></body>`;

// count sites on 127.0.0.1 to 127.0.0.<count>; url(t) of each is its page for token t, and
// loaded holds the tokens whose pages have loaded.
export async function startSites(count) {
  const loaded = new Set();
  const servers = [];
  for (let n = 0; n < count; n++) {
    const host = `127.0.0.${n + 1}`;
    const server = http.createServer((req, res) => {
      const u = new URL(req.url, "http://x");
      if (u.pathname === "/loaded") {
        loaded.add(u.searchParams.get("t"));
        return res.end();
      }
      res.setHeader("content-type", "text/html; charset=utf-8");
      res.end(page(host));
    });
    await new Promise((r) => server.listen(0, host, r));
    servers.push({ server, url: (t) => `http://${host}:${server.address().port}/?t=${t}` });
  }
  return { loaded, sites: servers, close: () => servers.forEach(({ server }) => server.close()) };
}

export const webProcesses = (root) =>
  processTree(root).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  }).length;
