// Tab web views in the real program, with pages from a loopback server. The tunnelled tabs
// have a file of their own (tab_tunnel.test.mjs).
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { waitFor, windowId, execFileAsync } from "./lib/kiv.mjs";
import { TAB, TAB2, createArgs, inTab, ok, startProgram, view } from "./lib/tabs.mjs";
import { press } from "./lib/input.mjs";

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
  // A load the reuse had started would have reached the server before this later one finished.
  assert.equal(site.hits("/other"), 0);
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

  // The interface's own web view is found, but is not a tab to move, close or focus.
  assert.match((await kiv.invoke("webview_destroy", { label: "main" })).error, /main/);
  assert.match((await kiv.invoke("webview_focus", { label: "main" })).error, /main/);
  assert.deepEqual(await kiv.invoke("webview_exists", { label: "main" }), { ok: true, value: true });

  // A label the shell refuses fails when the view is added, with the error line.
  const refused = await kiv.invoke("webview_create", createArgs("bad label", site.url("/x")));
  assert.equal(refused.ok, false);
  assert.ok(kiv.stderrLines().some((l) => l.startsWith("[kiv] webview_create ERR label=bad label: ")));
  assert.deepEqual(await kiv.invoke("webview_exists", { label: "bad label" }), { ok: true, value: false });
  assert.equal(kiv.stdout, "");
});

test("a parked tab is hidden natively and loses the keys; back in view it shows the same page", async (t) => {
  const { site, kiv } = await startProgram(t);
  await kiv.record("kiv-page-load");
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/park"))), ok);
  assert.equal(await inTab(kiv, TAB, "window.__mark = 'kept'; return window.__mark"), "kept");
  let v = await waitFor(async () => {
    const x = await view(kiv, TAB);
    return x.visible && x.focus ? x : null;
  }, { what: "the new tab to show with the focus" });
  assert.equal(await kiv.eval("return document.visibilityState", TAB), "visible");

  assert.deepEqual(await kiv.invoke("webview_set_bounds", { label: TAB, x: -100000, y: -100000, width: 1280, height: 800 }), ok);
  v = await waitFor(async () => {
    const x = await view(kiv, TAB);
    return !x.visible ? x : null;
  }, { what: "the parked tab to be hidden" });
  assert.equal(v.focus, false);
  await waitFor(async () => (await kiv.eval("return document.visibilityState", TAB)) === "hidden", {
    what: "the page to see itself hidden",
  });

  assert.deepEqual(await kiv.invoke("webview_set_bounds", { label: TAB, x: 0, y: 40, width: 800, height: 600 }), ok);
  await waitFor(async () => (await view(kiv, TAB)).visible, { what: "the tab to show again" });
  await waitFor(async () => (await kiv.eval("return document.visibilityState", TAB)) === "visible", {
    what: "the page to see itself shown",
  });
  assert.equal(site.hits("/park"), 1, "never reloaded");
  assert.equal(await kiv.eval("return window.__mark", TAB), "kept");

  // One pair of page-load events for the one load, with exactly their keys.
  const loads = (await kiv.events("kiv-page-load")).filter((e) => e.label === TAB);
  assert.deepEqual(loads, [
    { label: TAB, loading: true, url: site.url("/park") },
    { label: TAB, loading: false, url: site.url("/park") },
  ]);
  for (const e of loads) assert.deepEqual(Object.keys(e), ["label", "loading", "url"]);

  // A tab created parked is hidden from the start and never takes the focus.
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB2, site.url("/parked"), { x: -100000, y: -100000, width: 1280, height: 800 })), ok);
  await waitFor(() => site.hits("/parked") === 1, { what: "the parked tab's page" });
  const parked = await view(kiv, TAB2);
  assert.equal(parked.visible, false);
  assert.equal(parked.focus, false);
});

test("the navigation filter: schemes, shortcut keys from the user's own presses only, and no way to the interface", async (t) => {
  const { site, kiv } = await startProgram(t);
  await kiv.record("kiv-cmd");
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/framed"))), ok);
  await inTab(kiv, TAB, "window.__mark = 'kept'; return true");

  // Scheme check: the navigation is cancelled and logged, the command still answers null.
  for (const [address, line] of [
    ["data:text/html,hi", "[kiv] blocked navigation (scheme): data:text/html,hi"],
    ["FILE:///etc/passwd", "[kiv] blocked navigation (scheme): file:///etc/passwd"],
    ["kivapp://app/index.html", "[kiv] blocked navigation (scheme): kivapp://app/index.html"],
    ["kiv-cmd://palette", "[kiv] blocked navigation (scheme): kiv-cmd://palette"],
  ]) {
    assert.deepEqual(await kiv.invoke("webview_navigate", { label: TAB, url: address }), ok);
    await kiv.waitForStderr(line);
  }
  assert.equal(await kiv.eval("return location.pathname + ':' + window.__mark", TAB), "/framed:kept");

  // Key events a page makes itself, in its top frame, in a frame of its own and in a parked tab,
  // are no key presses: none of them drives the browser.
  const forge = (target) =>
    `for (const code of ['KeyT', 'KeyW', 'KeyB', 'KeyK', 'Tab']) ${target}.dispatchEvent(new ${target}.KeyboardEvent('keydown', { code, key: code, ctrlKey: true, bubbles: true, cancelable: true }));
     return true;`;
  await waitFor(() => kiv.eval("return document.getElementById('s').contentDocument?.readyState === 'complete'", TAB), {
    what: "the page's own frame",
  });
  await kiv.eval(forge("window"), TAB);
  await kiv.eval(`const w = document.getElementById('s').contentWindow; ${forge("w")}`, TAB);
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB2, site.url("/parked"), { x: -100000, y: -100000 })), ok);
  await inTab(kiv, TAB2, forge("window"));

  // Nor does a frame of another site or the page navigating to kiv-cmd://: refused like any other
  // foreign scheme.
  await waitFor(() => site.requests.some((r) => r.url === "/child"), { what: "the frame" });
  await kiv.eval("document.getElementById('f').contentWindow.postMessage('go', '*'); return true", TAB);
  await kiv.waitForStderr("[kiv] blocked navigation (scheme): kiv-cmd://close-tab");
  await kiv.eval("location.href = 'kiv-cmd://ai'; return true", TAB);
  await kiv.waitForStderr("[kiv] blocked navigation (scheme): kiv-cmd://ai");

  // The real keyboard: Ctrl+T typed into the focused tab is the one command that comes.
  const win = await windowId(kiv.proc.pid);
  await execFileAsync("xdotool", ["windowactivate", "--sync", win]);
  await waitFor(async () => (await view(kiv, TAB)).focus, { what: "the tab to hold the focus" });
  await press("ctrl+t");
  await kiv.waitForStderr(`[kiv] cmd bridge: new-tab (from ${TAB})`);
  const cmds = await waitFor(async () => {
    const e = await kiv.events("kiv-cmd");
    return e.length ? e : null;
  }, { what: "the typed shortcut" });
  assert.deepEqual(cmds, [{ cmd: "new-tab", label: TAB }]);
  assert.deepEqual(Object.keys(cmds[0]), ["cmd", "label"]);
  assert.deepEqual(kiv.stderrLines().filter((l) => l.startsWith("[kiv] cmd bridge:")), [`[kiv] cmd bridge: new-tab (from ${TAB})`]);
  assert.equal(await kiv.eval("return location.pathname + ':' + window.__mark", TAB), "/framed:kept");

  // A tab page can't reach the program's bridge nor load the interface's documents.
  assert.equal(await kiv.eval("return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kiv)", TAB), "undefined");
  assert.equal(await kiv.eval("return typeof window.__kivIpc", TAB), "undefined");
  assert.equal(
    await kiv.eval("return await fetch('kivapp://app/index.html').then(() => 'loaded', () => 'refused')", TAB),
    "refused",
  );
});

test("a download goes to a fresh name and leaves an existing file alone", async (t) => {
  let downloads;
  const { site, kiv } = await startProgram(t, {
    prepare(session) {
      downloads = path.join(session.home, "dl");
      mkdirSync(downloads, { recursive: true });
      mkdirSync(path.join(session.home, ".config"), { recursive: true });
      writeFileSync(path.join(session.home, ".config/user-dirs.dirs"), `XDG_DOWNLOAD_DIR="$HOME/dl"\n`);
      writeFileSync(path.join(downloads, "report.txt"), "precious\n");
    },
  });
  await kiv.record("kiv-download");
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/start"))), ok);
  await inTab(kiv, TAB, "location.href = '/files/report.txt'; return true");
  const events = await waitFor(async () => {
    const e = await kiv.events("kiv-download");
    return e.length >= 2 ? e : null;
  }, { what: "the download's events" });
  const url = site.url("/files/report.txt");
  const fresh = path.join(downloads, "report (1).txt");
  const id = events[0].id;
  assert.deepEqual(events, [
    { id, name: "report (1).txt", path: fresh, phase: "start", url },
    { id, path: fresh, phase: "finish", success: true, url },
  ]);
  assert.deepEqual(Object.keys(events[0]), ["id", "name", "path", "phase", "url"]);
  assert.deepEqual(Object.keys(events[1]), ["id", "path", "phase", "success", "url"]);
  assert.equal(readFileSync(fresh, "utf8"), "downloaded body\n");
  assert.equal(readFileSync(path.join(downloads, "report.txt"), "utf8"), "precious\n");
  assert.equal(await kiv.eval("return location.pathname", TAB), "/start");
});

test("clear_browsing_data clears the tabs' data and keeps the interface's state", async (t) => {
  const { site, kiv } = await startProgram(t);
  await kiv.eval("localStorage.setItem('kiv-test-keep', 'yes'); return true");
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/c"))), ok);
  await inTab(kiv, TAB, "document.cookie = 'k=v; max-age=3600; path=/'; return document.cookie");
  assert.equal(await kiv.eval("return document.cookie", TAB), "k=v");
  // No tab is open when the data is cleared: the tabs' stored data still goes.
  assert.deepEqual(await kiv.invoke("webview_destroy", { label: TAB }), ok);
  // The command answers once the engine has taken the request; the data goes a moment later.
  assert.deepEqual(await kiv.invoke("clear_browsing_data"), ok);
  assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/c"))), ok);
  await waitFor(async () => (await inTab(kiv, TAB, "return document.cookie")) === "", { what: "the cookie to go" });
  assert.equal(await kiv.eval("return localStorage.getItem('kiv-test-keep')"), "yes");
});

// Where the engine composites, a glass tab is see-through and the window shows through it.
// Where it doesn't, a see-through view would never be cleared between frames, so a glass tab
// stands on the page area's colour instead (dark, as the interface's dark theme tells pages).
const standColour = "srgb(20,19,15)";
for (const { composites, env } of [
  { composites: false, env: {} },
  { composites: true, env: { WEBKIT_FORCE_COMPOSITING_MODE: "1", GDK_DEBUG: "" } },
]) {
  const how = composites ? "let the window show through" : "stand on the page area's dark colour";
  test(`${composites ? "compositing" : "without compositing"}: glass tabs ${how}, other tabs paint opaque white`, async (t) => {
    const { session, site, kiv } = await startProgram(t, { env });
    const { screenshot, execFileAsync: run } = await import("./lib/kiv.mjs");
    // A page with light text that paints nothing of its own, side by side in a glass and a plain
    // tab. (Under glass, a page with dark text keeps the white canvas it was drawn for.)
    assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB, site.url("/bare-light"), { x: 0, y: 100, width: 300, height: 300 })), ok);
    assert.deepEqual(await kiv.invoke("webview_create", createArgs(TAB2, site.url("/bare-light"), { x: 400, y: 100, width: 300, height: 300, glass: true })), ok);
    for (const label of [TAB, TAB2])
      await waitFor(() => inTab(kiv, label, "return !document.getElementById('kiv-loading')"), { what: "the loading cover to go" });
    // Once the engine has painted both pages on screen (the plain tab's white canvas, the glass
    // tab's light text), the glass one shows what it stands on where it has no text.
    const file = path.join(session.root, "glass.png");
    const pixel = async (x, y) => (await run("convert", [file, "-crop", `1x1+${x}+${y}`, "-format", "%[pixel:p{0,0}]", "info:"])).stdout.trim();
    const brightest = async (x, y, w, h) =>
      Number((await run("convert", [file, "-crop", `${w}x${h}+${x}+${y}`, "-colorspace", "gray", "-format", "%[fx:maxima]", "info:"])).stdout);
    const white = /^s?rgba?\(255,255,255/;
    await waitFor(
      async () => {
        await screenshot(kiv.proc.pid, file);
        return white.test(await pixel(150, 250)) && (await brightest(400, 100, 200, 30)) > 0.85 && (composites || (await pixel(550, 250)) === standColour);
      },
      { what: "both tabs painted", interval: 200 },
    );
    assert.doesNotMatch(await pixel(550, 250), white);
    if (composites) assert.notEqual(await pixel(550, 250), standColour);
  });
}
