// Links and scripts of a tab's page that ask for a new window, clicked with the real pointer:
// each click gives one new tab beside its opener, at the link's address, in the very window the
// page opened; what a page opens without a click is refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, startKiv, waitFor, windowId, NotYet } from "./lib/kiv.mjs";
import { activeTabAt, click, tabState } from "./lib/input.mjs";
import { startPages } from "./lib/pages.mjs";

const box = (top) => `position:absolute;left:20px;top:${top}px;width:240px;height:48px;display:block;background:#ddd`;

const LINKS = `<!doctype html><title>links</title><body style="margin:0;font:16px sans-serif">
<a id="blank" href="/dest/blank" target="_blank" style="${box(20)}">blank</a>
<a id="noopener" href="/dest/noopener" target="_blank" rel="noopener" style="${box(90)}">noopener</a>
<a id="named" href="/dest/named" target="kivnamed" style="${box(160)}">named</a>
<button id="signin" style="${box(230)}" onclick="window.open('/dest/signin', 'signin', 'width=480,height=600')">sign in</button>
<script>
  window.__got = [];
  addEventListener("message", (e) => window.__got.push(e.data));
  // Pop-ups nobody asked for: fifty on load, fifty more from a timer.
  window.__opened = 0;
  for (let i = 0; i < 50; i++) if (window.open("/dest/storm" + i)) window.__opened++;
  setTimeout(() => {
    for (let i = 0; i < 50; i++) if (window.open("/dest/timer" + i)) window.__opened++;
    window.__stormDone = true;
  }, 0);
</script></body>`;

const DEST = (name) => `<!doctype html><title>${name}</title><body>${name}
<script>if (window.opener) window.opener.postMessage("hello from ${name}", "*");</script></body>`;

const view = async (kiv, label) => (await kiv.webviews()).find((v) => v.label === label);
// The page stands in the page area and every other tab's is parked (hidden), so a click there is its.
const alone = async (kiv, label) => {
  const views = (await kiv.webviews()).filter((v) => v.rect);
  const v = views.find((x) => x.label === label);
  if (v && v.visible && v.rect.x >= 0 && views.every((x) => x === v || !x.visible)) return true;
  throw new NotYet(`the placed views are ${JSON.stringify(views)}`);
};

test("each new-window link or click opens one tab beside its opener; pop-ups without a click open none", async (t) => {
  const session = await makeSession();
  const site = await startPages((path) => (path === "/links" ? LINKS : DEST(path.split("/").pop())));
  const kiv = await startKiv(session, { args: [site.url("/links")] });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  const win = await windowId(kiv.proc.pid);

  const opener = await activeTabAt(kiv, site.url("/links"));
  await waitFor(() => kiv.eval("return window.__stormDone === true", opener.id), {
    what: "the page's own pop-ups to have run",
    timeout: 60000,
  });
  assert.equal(await kiv.eval("return window.__opened", opener.id), 0);
  const first = (await tabState(kiv)).tabs.length;

  const kinds = [
    ["#blank", "/dest/blank", false],
    ["#noopener", "/dest/noopener", false],
    ["#named", "/dest/named", true],
    ["#signin", "/dest/signin", true],
  ];
  const opened = [];
  for (const [selector, path, keepsOpener] of kinds) {
    await waitFor(() => alone(kiv, opener.id), { what: "the opener alone in the page area", timeout: 60000 });
    await click(kiv, win, selector, opener.id);
    const s = await waitFor(
      async () => {
        const s = await tabState(kiv);
        return s.tabs.length > first + opened.length ? s : null;
      },
      { what: `a tab for ${selector}`, timeout: 60000 },
    );
    assert.equal(s.tabs.length, first + opened.length + 1, `one tab for ${selector}`);
    const tab = s.tabs.find((x) => x.url === site.url(path));
    assert.ok(tab, `a tab at ${path}: ${JSON.stringify(s.tabs)}`);
    assert.equal(s.activeId, tab.id);
    opened.push(tab.id);

    // The tab's web view is the window the page opened, already at the address.
    await kiv.waitForStderr(`[kiv] webview_create adopt label=${tab.id} (the window its page opened)`, {
      timeout: 60000,
    });
    await waitFor(async () => (await view(kiv, tab.id))?.uri === site.url(path), { what: `${path} loaded`, timeout: 60000 });
    assert.equal(await kiv.eval("return window.opener !== null", tab.id), keepsOpener, `window.opener of ${path}`);

    await click(kiv, win, `[data-tab-id="${opener.id}"]`);
    await waitFor(async () => (await tabState(kiv)).activeId === opener.id, { what: "the opener active again", timeout: 60000 });
  }

  const { tabs } = await tabState(kiv);
  const at = tabs.findIndex((x) => x.id === opener.id);
  assert.deepEqual(tabs.slice(at + 1).map((x) => x.id), opened, "the new tabs follow their opener in order");
  assert.equal(tabs.length, first + kinds.length);
  // Windows that keep their opener can talk back to it.
  await waitFor(() => kiv.eval("return window.__got.length === 2", opener.id), { what: "the opened pages' messages", timeout: 60000 });
  assert.deepEqual((await kiv.eval("return window.__got", opener.id)).sort(), ["hello from named", "hello from signin"]);

  for (const [, path] of kinds) assert.equal(site.hits(path), 1, path);
  assert.deepEqual(site.requests.filter((r) => /storm|timer/.test(r)), []);
  assert.equal(kiv.stderrLines().filter((l) => l.startsWith("[kiv] new window label=")).length, kinds.length);
});
