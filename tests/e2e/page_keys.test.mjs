// What every page gets in the real program, by real input (xdotool): the browser's reload,
// history and print keys and the mouse's history buttons, in a page and in the interface; a page
// that stops answering, which gives way to a typed address and can be stopped from its notice; and
// a click that asks for fifty windows, which opens one.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { screenshot, waitFor } from "./lib/kiv.mjs";
import { clickAt, clickOn, bySelector, byText, pointAt, press, rectOf, tabState, typeText, xdotool, pageShown, INPUT_WAIT } from "./lib/input.mjs";
import { activeUrl, loaded, pixelAt, startOn, startSite } from "./lib/restored.mjs";

// Pages that are never kept for going back, so every step through the history asks the server.
function pages(req, res, url) {
  res.setHeader("content-type", "text/html; charset=utf-8");
  res.setHeader("cache-control", "no-store");
  const body = (html, colour = "#2a6") =>
    res.end(`<!doctype html><title>${url.pathname}</title><body style="margin:0;height:100vh;background:${colour};font:30px sans-serif">${html}</body>`);
  if (url.pathname === "/busy")
    // Stops answering once it has loaded, and says so first: every task after this one waits for ever.
    return body(
      `busy<script>addEventListener("load", () => setTimeout(() => fetch("/spinning").finally(() => { for (;;) {} }), 300));</script>`,
      "#ff0000",
    );
  if (url.pathname === "/many")
    return body(
      `<button id="many" style="width:100%;height:100vh;font:30px sans-serif"
        onclick="for (let i = 0; i < 50; i++) window.open('/opened-' + i)">fifty windows</button>`,
    );
  return null;
}

const noCache = (request) => /no-cache/.test(`${request.headers["cache-control"]} ${request.headers.pragma}`);

test("reload, history and print keys and the mouse's history buttons, in a page and in the interface", async (t) => {
  const site = await startSite(pages);
  const { kiv, win, tabs } = await startOn(t, site, [site.url("/a")]);
  const label = tabs[0].id;
  await loaded(kiv, label, "/a");
  await kiv.eval("location.href = '/b'; return true", label);
  await loaded(kiv, label, "/b");
  const inPage = await pointAt(kiv, "body", label);
  await clickAt(win, inPage);

  const step = async (keys, pathname, hits) => {
    await press(keys);
    await waitFor(() => site.hits(pathname) === hits, { what: `${keys}: ${hits} requests of ${pathname}`, timeout: INPUT_WAIT });
    await loaded(kiv, label, pathname);
    return site.requests.filter((r) => r.path === pathname).at(-1);
  };
  assert.equal(noCache(await step("F5", "/b", 2)), false);
  assert.equal(noCache(await step("ctrl+r", "/b", 3)), false);
  assert.equal(noCache(await step("ctrl+shift+r", "/b", 4)), true, "from the network, past the cache");
  assert.equal(noCache(await step("shift+F5", "/b", 5)), true);
  // Steps through the history may come from the engine's back-forward cache, without a request.
  const go = async (input, pathname) => {
    await input();
    await loaded(kiv, label, pathname);
  };
  await go(() => press("alt+Left"), "/a");
  await go(() => press("alt+Right"), "/b");
  await go(() => xdotool("click", 8), "/a");
  await go(() => xdotool("click", 9), "/b");

  // The same from the interface while the page is in front: the keyboard is in the address field.
  await press("ctrl+l");
  await waitFor(() => kiv.eval("return document.activeElement?.id === 'kiv-omnibox'"), { what: "the address field focused", timeout: INPUT_WAIT });
  await step("F5", "/b", 6);
  await go(() => press("alt+Left"), "/a");
  const sidebar = await rectOf(kiv, "[data-testid=sidebar]");
  await clickAt(win, { x: sidebar.x + 40, y: sidebar.y + sidebar.height - 120 });
  await go(() => xdotool("click", 9), "/b");
  await waitFor(async () => (await activeUrl(kiv)) === site.url("/b"), { what: "the tab at /b" });

  // Ctrl+P in the page: the toolkit's print dialog over the window; Escape closes it.
  await clickAt(win, inPage);
  await press("ctrl+p");
  const dialog = await waitFor(
    async () => {
      const { stdout } = await xdotool("search", "--all", "--onlyvisible", "--pid", kiv.proc.pid, "--name", "^Print$").catch(() => ({ stdout: "" }));
      return stdout.trim().split("\n").filter(Boolean)[0];
    },
    { what: "the print dialog", timeout: INPUT_WAIT },
  );
  await xdotool("windowactivate", "--sync", dialog).catch(() => {});
  await press("Escape");

  await waitFor(
    async () => !(await xdotool("search", "--all", "--onlyvisible", "--pid", kiv.proc.pid, "--name", "^Print$").then((r) => r.stdout.trim(), () => "")),
    { what: "the print dialog to close", timeout: INPUT_WAIT },
  );
});

test("a page that stops answering gives way to a typed address; its notice waits for it or stops it", async (t) => {
  const site = await startSite(pages);
  const { kiv, win, tabs } = await startOn(t, site, [site.url("/busy")], { ru: true });
  const label = tabs[0].id;
  const inPage = await pointAt(kiv, "body", label);
  await waitFor(() => site.hits("/spinning") === 1, { what: "the page spinning" });

  // The keyboard is the program's even while the page spins: Ctrl+L reaches the address field.
  await clickAt(win, inPage);
  await press("ctrl+l");
  await waitFor(() => kiv.eval("return document.activeElement?.id === 'kiv-omnibox'"), { what: "the address field focused", timeout: INPUT_WAIT });
  await typeText(site.url("/after"));
  await press("Return");
  await waitFor(() => site.hits("/after") === 1, { what: "the typed address loaded", timeout: 30000 }).catch(async (e) => {
    console.log("DEBUG", kiv.stderrLines().join("\n"));
    console.log("CALLS", JSON.stringify((await kiv.calls(0)).filter((c) => !c.cmd.startsWith("webview_set_bounds")).slice(-30)));
    console.log("OMNI", await kiv.eval("return document.getElementById('kiv-omnibox').value"));
    throw e;
  });
  await loaded(kiv, label, "/after");
  assert.equal(await activeUrl(kiv), site.url("/after"));
  assert.ok(kiv.stderrLines().some((l) => l === `[kiv] web process not answering, ended for a navigation label=${label}`));
  assert.equal(kiv.stderrLines().some((l) => l.startsWith("[kiv] web process ended")), false, "no crash was reported");

  // Busy again: a click it never answers brings the notice, which stands where the page was.
  await kiv.eval("location.href = '/busy'; return true", label);
  await waitFor(() => site.hits("/spinning") === 2, { what: "the page spinning again" });
  await waitFor(() => pageShown(kiv, label), { what: "the busy page shown" });
  const shot = path.join(t.name.length ? process.env.TMPDIR ?? "/tmp" : "/tmp", `kiv-hang-${process.pid}.png`);
  await waitFor(
    async () => {
      await screenshot(kiv.proc.pid, shot);
      return (await pixelAt(shot, inPage)) === "srgb(255,0,0)";
    },
    { what: "the busy page painted" },
  );
  await clickAt(win, inPage);
  await press("a");
  const notice = await rectOf(kiv, "[data-kiv-hang-notice]");
  assert.equal(await kiv.eval("return document.querySelector('[data-kiv-hang-notice]').innerText.split('\\n')[0]"), "Страница не отвечает");
  assert.equal(await pageShown(kiv, label), false, "the page stepped aside for its notice");
  await screenshot(kiv.proc.pid, shot);
  assert.notEqual(await pixelAt(shot, { x: notice.x + 20, y: notice.y + 20 }), "srgb(255,0,0)", "the notice is what shows");

  // Wait: the page again, and the notice back while it still doesn't answer.
  await clickOn(kiv, win, byText("Подождать"), "Wait");
  await waitFor(() => pageShown(kiv, label), { what: "the page back after Wait", timeout: INPUT_WAIT });
  await rectOf(kiv, "[data-kiv-hang-notice]");

  // Stop: the page's process ends, and the crash notice offers Reload, which loads it afresh.
  await clickOn(kiv, win, byText("Остановить"), "Stop");
  await rectOf(kiv, "[data-kiv-crash-notice]");
  await kiv.waitForStderr(`[kiv] web process ended label=${label} reason=ended`);
  await clickOn(kiv, win, bySelector("[data-kiv-crash-reload]"), "Reload");
  await waitFor(() => site.hits("/busy") === 3, { what: "the page reloaded", timeout: INPUT_WAIT });
});

test("a click whose handler opens fifty windows opens one", async (t) => {
  const site = await startSite(pages);
  const { kiv, win, tabs } = await startOn(t, site, [site.url("/many")]);
  await loaded(kiv, tabs[0].id, "/many");
  await clickAt(win, await pointAt(kiv, "#many", tabs[0].id));
  await waitFor(async () => (await tabState(kiv))?.tabs.length === 2, { what: "the window's tab", timeout: INPUT_WAIT });
  const opened = (await tabState(kiv)).tabs[1];
  await loaded(kiv, opened.id, "/opened-0");
  await waitFor(() => kiv.stderrLines().filter((l) => l.startsWith("[kiv] new window refused (one per click)")).length === 49, {
    what: "the other 49 refused",
  });
  assert.equal((await tabState(kiv)).tabs.length, 2);
  assert.deepEqual(
    site.requests.filter((r) => r.path.startsWith("/opened-")).map((r) => r.path),
    ["/opened-0"],
  );
});
