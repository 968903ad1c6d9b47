// The interface's stored records in the real program: a record of the right version but the
// wrong shape costs only the fields that are wrong; the window always shows the interface; a
// change to the tabs, the bookmarks or the history outlives the program killed soon after.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, NotYet, onboardingDoneScript, sleep, startKiv, waitFor } from "./lib/kiv.mjs";
import { activeMainWindow, bySelector, clickOn, INPUT_WAIT, press, xdotool } from "./lib/input.mjs";
import { startPages } from "./lib/pages.mjs";

const cases = [
  ["a tab that is null", { tabs: [null] }],
  ["folders that are null", { folders: null, tabs: [{ id: "t", title: "Kept", url: "kiv://newtab", folderId: "f", pinned: false }], activeId: "t" }],
];

test("a stored tab record of the wrong shape still gives the whole interface", async (t) => {
  for (const [name, state] of cases) {
    await t.test(name, async (t) => {
      const session = await makeSession();
      t.after(() => session.close());
      const record = JSON.stringify(JSON.stringify({ state, version: 0 }));
      const prelude = `${onboardingDoneScript}\nlocalStorage.setItem("kiv-state", ${record});`;
      const kiv = await startKiv(session, { env: { KIV_TEST_UI_PRELUDE: prelude } });
      t.after(() => kiv.stop());
      const shown = await waitFor(
        () =>
          kiv.eval(`const rows = [...document.querySelectorAll("[data-tab-id]")];
            return document.getElementById("kiv-omnibox") && rows.length ? rows.map((r) => r.textContent.trim()) : null;`),
        { what: "the interface with its tabs", timeout: 60000 },
      );
      if (state.activeId === "t") assert.deepEqual(shown, ["Kept"]);
      else assert.equal(shown.length, 1);
    });
  }
});

const record = (kiv, key) => kiv.eval(`return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) || "null")?.state ?? null;`);

// What the records hold of the pages visited so far: the tabs' addresses, the bookmarks' and the
// history's.
async function kept(kiv) {
  const [tabs, bookmarks, history] = await Promise.all(["kiv-state", "kiv-bookmarks", "kiv-history"].map((k) => record(kiv, k)));
  return {
    tabs: (tabs?.tabs ?? []).map((t) => t.url).filter((u) => u.startsWith("http")),
    bookmarks: (bookmarks?.bookmarks ?? []).map((b) => b.url).reverse(),
    history: (history?.entries ?? []).map((e) => e.url).reverse(),
  };
}

test("a new tab, its bookmark and its visit outlive a kill -9 at any moment from a second on", async (t) => {
  const session = await makeSession();
  const site = await startPages((url) => `<!doctype html><title>Page ${url}</title><body>page ${url}</body>`);
  t.after(async () => {
    await site.close();
    await session.close();
  });
  const visited = [];
  const delays = [];
  for (let round = 1; round <= 10; round++) {
    const kiv = await startKiv(session);
    const expected = { tabs: visited, bookmarks: visited, history: visited };
    assert.deepEqual(await kept(kiv), expected, `after round ${round - 1}, killed ${delays.at(-1)} ms after its change`);

    // The change, by the user's own keys: a new tab, an address typed into it, the page bookmarked.
    const url = site.url(`/round-${round}`);
    const win = await activeMainWindow(kiv.proc.pid);
    // A key reaches the program only once the interface is drawn and one of its views holds the
    // keyboard, as a user's first key comes once the window shows it.
    await waitFor(
      async () =>
        (await kiv.eval("return !!document.getElementById('kiv-omnibox')")) &&
        ((await kiv.webviews()).some((w) => w.focus) || (await kiv.eval("return document.hasFocus()"))),
      { what: "the interface drawn and a view of the window holding the keyboard", timeout: INPUT_WAIT },
    );
    await press("ctrl+t");
    await clickOn(kiv, win, bySelector("#kiv-omnibox"), "the address field");
    await waitFor(() => kiv.eval("return document.activeElement?.id === 'kiv-omnibox'"), { what: "the field to take the focus", timeout: INPUT_WAIT });
    await xdotool("type", "--delay", 20, url);
    await waitFor(async () => (await kiv.eval("return document.getElementById('kiv-omnibox').value")) === url, { what: "the typed address" });
    await xdotool("key", "Return");
    await waitFor(async () => (await kept(kiv)).history.includes(url), { what: "the visit", timeout: INPUT_WAIT });
    await waitFor(async () => (await kiv.webviews()).find((w) => w.uri === url)?.focus, { what: "the page to hold the keyboard", timeout: INPUT_WAIT });
    await press("ctrl+d");
    visited.push(url);
    // A record that lags is named with what every record holds, which tells a key that never
    // came from a write that never happened.
    await waitFor(
      async () => {
        const now = await kept(kiv);
        const lagging = Object.keys(now).filter((k) => JSON.stringify(now[k]) !== JSON.stringify(visited));
        if (lagging.length) throw new NotYet(`${lagging.join(", ")} lagging; the records hold ${JSON.stringify(now)}`);
        return true;
      },
      { what: "the change in every record", timeout: INPUT_WAIT },
    );

    // The moment of the kill is what is tried: anywhere from one to three seconds on.
    const delay = 1000 + Math.floor(Math.random() * 2000);
    delays.push(delay);
    await sleep(delay);
    kiv.proc.kill("SIGKILL");
    await kiv.exited;
  }
  const last = await startKiv(session);
  assert.deepEqual(await kept(last), { tabs: visited, bookmarks: visited, history: visited }, `killed ${delays.at(-1)} ms after its change`);
});
