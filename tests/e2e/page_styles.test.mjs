// The styles the program gives pages (ad hiding, the loading cover, the glass scrollbars), in
// the real program: a page whose content security policy allows only its own style sheets
// can't refuse them.
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import path from "node:path";
import { readFileSync } from "node:fs";
import { repo, waitFor } from "./lib/kiv.mjs";
import { TAB, createArgs, ok, startProgram } from "./lib/tabs.mjs";

const fixtures = path.join(repo, "tests/webviews/fixtures/scripts");
const STRICT = "style-src 'self'";

// The fixtures by name; "?csp" adds the strict policy. /hold never answers, so a page that
// waits for it never finishes loading and keeps its cover.
async function startFixtures(t) {
  const held = [];
  const server = http.createServer((req, res) => {
    const u = new URL(req.url, "http://x");
    if (u.pathname === "/hold") return held.push(res);
    if (u.searchParams.has("csp")) res.setHeader("content-security-policy", STRICT);
    res.setHeader("content-type", "text/html; charset=utf-8");
    // Tall by its text alone: the strict policy refuses the page's inline styles too.
    if (u.pathname === "/tall") return res.end(`<!doctype html><title>tall</title>${"<p>line</p>".repeat(300)}`);
    // The fixtures' own frames come from /f/.
    const name = u.pathname.replace(/^\/(f\/)?/, "");
    if (!/^[a-z-]+\.html$/.test(name)) return res.writeHead(404).end();
    res.end(readFileSync(path.join(fixtures, name)));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  t.after(() => {
    for (const res of held) res.destroy();
    return new Promise((r) => server.close(r));
  });
  return (p) => `http://127.0.0.1:${server.address().port}${p}`;
}

// Loads pathname in the tab, made anew with the given switches, and waits until its document has
// been parsed (some never finish loading).
async function open(kiv, url, pathname, switches) {
  await kiv.invoke("webview_destroy", { label: TAB });
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, url, switches)), ok);
  await waitFor(
    () => kiv.eval(`return location.pathname === ${JSON.stringify(pathname)} && document.readyState !== 'loading'`, TAB),
    { what: `${pathname} parsed` },
  );
}

const computed = (kiv, ids) =>
  kiv.eval(
    `return Object.fromEntries(${JSON.stringify(ids)}.map((id) => [id, getComputedStyle(document.getElementById(id)).display]));`,
    TAB,
  );

test("ad hiding, the loading cover and the glass scrollbars hold under a strict style policy", async (t) => {
  const { kiv } = await startProgram(t);
  const url = await startFixtures(t);
  const ads = ["ins", "serving", "network", "ru", "sponsored", "slot"];
  const kept = ["local", "content"];

  for (const policy of ["", "?csp"]) {
    await t.test(policy ? "with the strict policy" : "without a policy", async () => {
      await open(kiv, url(`/adblock.html${policy}`), "/adblock.html", { adblock: true });
      const display = await computed(kiv, [...ads, ...kept]);
      for (const id of ads) assert.equal(display[id], "none", id);
      for (const id of kept) assert.notEqual(display[id], "none", id);
      // The video-ad timer needs no style.
      await waitFor(() => kiv.eval("return skips > 0 && closes > 0", TAB), { what: "the skip and close buttons clicked" });

      // A page that never finishes loading keeps its cover for a while: it is drawn as before.
      await open(kiv, url(`/overlay-stalled.html${policy}`), "/overlay-stalled.html", { adblock: false });
      const cover = await kiv.eval(
        `const cover = document.getElementById('kiv-loading');
         const s = getComputedStyle(cover), spin = getComputedStyle(cover.firstElementChild);
         return {
           shown: cover.isConnected && cover.style.opacity === '',
           position: s.position, inset: [s.top, s.left, s.right, s.bottom].join(' '), z: s.zIndex,
           display: s.display, background: s.backgroundColor, pointer: s.pointerEvents,
           transition: s.transitionProperty + ' ' + s.transitionDuration,
           spinner: [spin.width, spin.height, spin.borderTopWidth, spin.borderTopColor, spin.borderRightColor].join(' '),
           animation: [spin.animationName, spin.animationDuration, spin.animationIterationCount].join(' '),
           turning: cover.firstElementChild.getAnimations().map((a) => a.animationName),
           hit: (() => {
             // The fixture's own inline styles place it, where the policy lets them.
             const r = document.getElementById('target').getBoundingClientRect();
             return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2).id;
           })(),
         };`,
        TAB,
      );
      assert.deepEqual(cover, {
        shown: true,
        position: "fixed",
        inset: "0px 0px 0px 0px",
        z: "2147483647",
        display: "flex",
        background: "rgb(20, 18, 16)",
        pointer: "none",
        transition: "opacity 0.25s",
        spinner: "38px 38px 3px rgb(201, 162, 39) rgba(255, 255, 255, 0.14)",
        animation: "kivspin 0.7s infinite",
        turning: ["kivspin"],
        hit: "target",
      });

      // Glass pages get thin scrollbars of their own.
      await open(kiv, url(`/tall${policy}`), "/tall", { glass: true, adblock: false });
      assert.equal(await kiv.eval("return innerWidth - document.documentElement.clientWidth", TAB), 10);
    });
  }
});
