// A loopback site of a test's own pages: `page(path)` gives the HTML for each request's path;
// every request path is remembered in order.
import http from "node:http";

export async function startPages(page) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(page(req.url));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    requests,
    url: (p) => `http://127.0.0.1:${server.address().port}${p}`,
    hits: (p) => requests.filter((r) => r === p).length,
    close: () => new Promise((r) => server.close(r)),
  };
}
