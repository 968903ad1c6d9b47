// The first-run onboarding in the real program: it covers the window, the page of a start-up
// address waits out of sight under it, and once skipped it is gone for good.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { makeSession, startKiv, waitFor } from "./lib/kiv.mjs";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const PARK_AT = -100000;

const overlayShown = (kiv) => kiv.eval(`return !!document.querySelector("[data-kiv-onboarding]")`);

const pageArea = (kiv) =>
  kiv.eval(`const host = document.querySelector("[data-kiv-webview-host]");
    if (!host) return null;
    const r = host.getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);

// The one tab page web view, once it has loaded the site.
const sitePage = (kiv, url) =>
  waitFor(
    async () => (await kiv.webviews()).find((v) => UUID.test(v.label) && v.uri.startsWith(url) && v.rect),
    { what: "the start-up page's web view", timeout: 30000 },
  );

const inPageArea = async (kiv, label) => {
  const area = await pageArea(kiv);
  const view = (await kiv.webviews()).find((v) => v.label === label);
  return !!area && !!view && ["x", "y", "width", "height"].every((k) => view.rect[k] === area[k]);
};

test("a first start shows the onboarding over a parked start-up page; Skip brings the page in for good", async (t) => {
  const server = http.createServer((req, res) => {
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end("<!doctype html><title>start</title><body style='background:#3232c8'>start page</body>");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => new Promise((r) => server.close(r)));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const session = await makeSession();
  t.after(() => session.close());

  let kiv = await startKiv(session, { args: [url], onboarding: true });
  t.after(() => kiv.stop());
  await waitFor(() => overlayShown(kiv), { what: "the onboarding overlay" });
  assert.match(await kiv.eval(`return document.querySelector("[data-kiv-onboarding]").textContent`), /Welcome to Kiv\./);

  const page = await sitePage(kiv, url);
  // Still parked once the page has loaded, and at the page area's size, ready to be shown.
  assert.deepEqual([page.rect.x, page.rect.y], [PARK_AT, PARK_AT]);
  assert.equal(await overlayShown(kiv), true);

  await kiv.eval(`[...document.querySelectorAll("[data-kiv-onboarding] button")].find((b) => b.textContent === "Skip").click(); return true;`);
  await waitFor(async () => !(await overlayShown(kiv)), { what: "the overlay to go" });
  await waitFor(() => inPageArea(kiv, page.label), { what: "the start-up page in the page area" });
  assert.deepEqual(JSON.parse(await kiv.eval(`return localStorage.getItem("kiv-onboarding")`)), {
    state: { done: true },
    version: 0,
  });

  // A restart without any help from the harness: the stored record alone keeps the overlay away.
  await kiv.stop();
  kiv = await startKiv(session, { onboarding: true });
  const restored = await sitePage(kiv, url);
  await waitFor(() => inPageArea(kiv, restored.label), { what: "the restored page in the page area" });
  assert.equal(await overlayShown(kiv), false);
});
