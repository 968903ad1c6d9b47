// Links dragged from a page with the real pointer (xdotool) in the real program: dropped on the
// address field the link loads in the tab in front, dropped on the sidebar it opens a tab, and
// every drop ends (the toolkit says nothing). The sidebar's "+ New Tab" gives the address field the
// keyboard, as Ctrl+T does.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitFor } from "./lib/kiv.mjs";
import { byText, clickOn, pointAt, rectOf, tabState, typeText, xdotool, INPUT_WAIT } from "./lib/input.mjs";
import { activeUrl, loaded, startOn, startSite } from "./lib/restored.mjs";

function pages(req, res, url) {
  if (url.pathname !== "/start") return null;
  res.setHeader("content-type", "text/html; charset=utf-8");
  res.end(`<!doctype html><title>start</title><body style="margin:0;font:30px sans-serif">
    <a id="to-address" href="/dropped-on-address" style="display:inline-block;padding:40px;background:#ddd">to the address field</a>
    <a id="to-sidebar" href="/dropped-on-sidebar" style="display:inline-block;padding:40px;background:#ddd">to the sidebar</a>
    <script>addEventListener("dragstart", () => { window.dragging = true; });</script></body>`);
  return true;
}

// A drag as a hand makes it: press, small moves until the page has begun its drag, small moves to
// the target until the interface feels the drag over that zone, release.
async function drag(kiv, win, label, from, to, zone) {
  await kiv.eval(`window.__over = null;
    document.addEventListener("dragover", (e) => { window.__over = e.target.closest?.("[data-kiv-drop]")?.getAttribute("data-kiv-drop") ?? "elsewhere"; }, true);
    return true;`);
  await xdotool("mousemove", "--window", win, from.x, from.y);
  await xdotool("mousedown", 1);
  let x = from.x;
  let y = from.y;
  const move = (nx, ny) => xdotool("mousemove", "--window", win, Math.round((x = nx)), Math.round((y = ny)));
  await waitFor(
    async () => {
      await move(x + 3, y + 2);
      return kiv.eval("return window.dragging === true", label);
    },
    { what: "the page's drag to begin", timeout: INPUT_WAIT },
  );
  const steps = 12;
  const [sx, sy] = [x, y];
  for (let i = 1; i <= steps; i++) await move(sx + ((to.x - sx) * i) / steps, sy + ((to.y - sy) * i) / steps);
  await waitFor(
    async () => {
      await move(to.x + (x === to.x ? 1 : 0), to.y);
      return (await kiv.eval("return window.__over")) === zone;
    },
    { what: `the drag over the ${zone}`, timeout: INPUT_WAIT },
  );
  await xdotool("mouseup", 1);
}

test("a link dragged from a page loads where it is dropped: the address field, the sidebar", async (t) => {
  const site = await startSite(pages);
  const { kiv, win, tabs } = await startOn(t, site, [site.url("/start")]);
  const label = tabs[0].id;
  await loaded(kiv, label, "/start");

  const address = await rectOf(kiv, "[data-kiv-drop=address]");
  const sidebar = await rectOf(kiv, "[data-testid=sidebar]");
  await drag(kiv, win, label, await pointAt(kiv, "#to-sidebar", label), { x: sidebar.x + 80, y: sidebar.y + sidebar.height - 150 }, "sidebar");
  await waitFor(async () => (await tabState(kiv))?.tabs.some((tab) => tab.url === site.url("/dropped-on-sidebar")), {
    what: "a tab opened by the sidebar drop",
    timeout: INPUT_WAIT,
  });
  await waitFor(() => site.hits("/dropped-on-sidebar") === 1, { what: "its page loaded", timeout: INPUT_WAIT });

  // Back to the first tab, whose link goes onto the address field.
  await clickOn(kiv, win, `document.querySelector('[data-tab-id="${label}"]')`, "the first tab's row");
  await waitFor(async () => (await tabState(kiv))?.activeId === label, { what: "the first tab in front" });
  await loaded(kiv, label, "/start");
  await kiv.eval("window.dragging = false; return true", label);
  await drag(kiv, win, label, await pointAt(kiv, "#to-address", label), { x: address.x + 120, y: Math.round(address.y + address.height / 2) }, "address");
  await waitFor(() => site.hits("/dropped-on-address") === 1, { what: "the link loaded in the tab", timeout: INPUT_WAIT });
  await loaded(kiv, label, "/dropped-on-address");
  assert.equal(await activeUrl(kiv), site.url("/dropped-on-address"));
  assert.equal((await tabState(kiv)).tabs.length, 2);
  // Each drop ended: a drag still under way would hold the pointer, and no further click would
  // reach the interface.
  await clickOn(kiv, win, byText("New Tab"), "the sidebar's new-tab button");
  await waitFor(async () => (await tabState(kiv))?.tabs.length === 3, { what: "the new tab", timeout: INPUT_WAIT });
});

test("the sidebar's + New Tab gives the address field the keyboard", async (t) => {
  const site = await startSite(pages);
  const { kiv, win } = await startOn(t, site, [site.url("/start")]);
  await clickOn(kiv, win, byText("New Tab"), "the sidebar's new-tab button");
  await waitFor(() => kiv.eval("return document.activeElement?.id === 'kiv-omnibox'"), { what: "the address field focused", timeout: INPUT_WAIT });
  await typeText("typed");
  await waitFor(() => kiv.eval("return document.getElementById('kiv-omnibox').value === 'typed'"), { what: "the typing in the field" });
});
