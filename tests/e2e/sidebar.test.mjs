// The sidebar under the real pointer and keyboard (xdotool): tabs dragged onto rows and
// folders, and renamed in place by a double click.
import { test } from "node:test";
import assert from "node:assert/strict";
import { NotYet, waitFor } from "./lib/kiv.mjs";
import { startWithTabs, storedTab } from "./lib/state.mjs";
import { INPUT_WAIT, clickAt, middle, pageShown, tabState, rectOf, steadyRectOf, xdotool } from "./lib/input.mjs";

const row = (tab) => `[role="tab"][data-tab-id="${tab.id}"]`;

// A drag as a hand makes it: press, a short move that starts the drag, then on to the target in
// steps and, resting there, a pixel's move now and then, until the target shows the drop mark;
// then the release. The engine takes the drag over a moment after it starts and fires dragover
// on motion only, so the motion goes on until the mark is up.
async function drag(kiv, win, from, to) {
  const a = middle(await steadyRectOf(kiv, from));
  const b = middle(await steadyRectOf(kiv, to));
  await kiv.eval(`window.__drag = [];
    for (const name of ["dragstart", "dragend"])
      addEventListener(name, () => window.__drag.push(name), { capture: true, once: true });
    return true`);
  const seen = (name) => kiv.eval(`return window.__drag.includes(${JSON.stringify(name)})`);
  await xdotool("mousemove", "--window", win, a.x, a.y);
  await xdotool("mousedown", 1);
  await xdotool("mousemove", "--window", win, a.x + 12, a.y + 4);
  await waitFor(() => seen("dragstart"), { what: `the drag of ${from} to start`, timeout: INPUT_WAIT });
  const steps = 8;
  let step = 0;
  await waitFor(
    async () => {
      step++;
      const f = Math.min(step, steps) / steps;
      const rest = step > steps ? step % 2 : 0;
      await xdotool("mousemove", "--window", win, Math.round(a.x + (b.x - a.x) * f) + rest, Math.round(a.y + (b.y - a.y) * f));
      return kiv.eval(`return !!document.querySelector(${JSON.stringify(to)})?.style.boxShadow`);
    },
    { what: `the drop mark on ${to}`, interval: 100, timeout: INPUT_WAIT },
  );
  await xdotool("mouseup", 1);
  await waitFor(() => seen("dragend"), { timeout: INPUT_WAIT, what: "the drag to end" });
}

// A double click on a tab's title, and its rename field holding the keyboard; gives the field. A
// field that never takes the keyboard is reported with the presses and clicks the interface heard.
async function startRename(kiv, win, tab) {
  const title = middle(await steadyRectOf(kiv, `${row(tab)} span`));
  await kiv.eval(`window.__heard = [];
    for (const type of ["mousedown", "mouseup", "click", "dblclick", "dragstart"])
      addEventListener(type, (e) => window.__heard.push(type + "(" + e.detail + ") on " + e.target.tagName), true);
    return true`);
  await xdotool("mousemove", "--window", win, title.x, title.y);
  await xdotool("click", "--repeat", 2, "--delay", 80, 1);
  const input = `${row(tab)} input`;
  await waitFor(
    async () => {
      const seen = await kiv.eval(`return document.activeElement === document.querySelector(${JSON.stringify(input)}) ||
        { heard: window.__heard, focused: document.activeElement?.tagName, hasFocus: document.hasFocus() }`);
      if (seen !== true) throw new NotYet(`the interface heard ${JSON.stringify(seen)}`);
      return true;
    },
    { what: "the rename field to take the focus", timeout: INPUT_WAIT },
  );
  return input;
}

test("a tab dragged onto another row moves after it, onto a folder joins it; a double click renames", async (t) => {
  const [A, B, C, D] = [1, 2, 3, 4].map((n) => storedTab(n, "kiv://newtab"));
  const F = { id: "00000000-0000-4000-8000-0000000000f1", name: "Work", expanded: true, pinned: false };
  const { kiv, win } = await startWithTabs(t, { tabs: () => [A, B, C, D], activeId: A.id, folders: [F] });
  const order = async () => (await tabState(kiv)).tabs.map((x) => [x.title, x.folderId]);

  // From above onto the third row: it lands right after that row.
  await drag(kiv, win, row(A), row(C));
  await waitFor(async () => (await order()).map(([n]) => n).join() === "Tab 2,Tab 3,Tab 1,Tab 4", {
    what: "the tab to move after the row it was dropped on",
    timeout: INPUT_WAIT,
  });
  // From below onto the first row: right before it.
  await drag(kiv, win, row(D), row(B));
  await waitFor(async () => (await order()).map(([n]) => n).join() === "Tab 4,Tab 2,Tab 3,Tab 1", {
    what: "the tab to move before the row it was dropped on",
    timeout: INPUT_WAIT,
  });

  await drag(kiv, win, row(C), `[data-folder-id="${F.id}"] [data-testid="folder-header"]`);
  await waitFor(async () => (await tabState(kiv)).tabs.find((x) => x.id === C.id).folderId === F.id, {
    what: "the tab to join the folder",
    timeout: INPUT_WAIT,
  });
  assert.deepEqual(await order(), [["Tab 4", null], ["Tab 2", null], ["Tab 3", F.id], ["Tab 1", null]]);
  await rectOf(kiv, `[data-folder-id="${F.id}"] ${row(C)}`);
  assert.deepEqual(
    await kiv.eval(`return [...document.querySelectorAll('[role="tab"][data-tab-id], [data-testid="folder-header"]')]
      .map((e) => e.style.boxShadow).filter(Boolean)`),
    [],
    "no drop mark stays",
  );

  // A double click on a title opens its field with the title selected; typing replaces it.
  const input = await startRename(kiv, win, B);
  await xdotool("type", "--delay", 30, "Notes");
  await xdotool("key", "Return");
  await waitFor(async () => (await tabState(kiv)).tabs.find((x) => x.id === B.id).title === "Notes", { timeout: INPUT_WAIT, what: "the new title" });
  assert.equal(await kiv.eval(`return document.querySelector(${JSON.stringify(input)})`), null);
  assert.equal(await kiv.eval(`return document.querySelector(${JSON.stringify(`${row(B)} span`)}).textContent`), "Notes");
});

test("a rename field gives up on a click into the page and keeps what was typed", async (t) => {
  const { kiv, win } = await startWithTabs(t, {
    tabs: (site) => [storedTab(1, site.url("/one")), storedTab(2, site.url("/two"))],
    activeId: storedTab(1).id,
  });
  const A = storedTab(1);
  await waitFor(() => pageShown(kiv, A.id), { what: "the active tab's page", timeout: INPUT_WAIT });

  const input = await startRename(kiv, win, A);
  await xdotool("type", "--delay", 30, "Reading");
  await waitFor(() => kiv.eval(`return document.querySelector(${JSON.stringify(input)})?.value === "Reading"`), {
    what: "the typed title",
    timeout: INPUT_WAIT,
  });

  // The page's own web view takes the click, and the focus with it.
  const page = (await kiv.webviews()).find((v) => v.label === A.id).rect;
  await clickAt(win, { x: Math.round(page.x + page.width / 2), y: Math.round(page.y + page.height / 2) });
  await waitFor(async () => (await tabState(kiv)).tabs.find((x) => x.id === A.id).title === "Reading", {
    what: "the typed title kept",
    timeout: INPUT_WAIT,
  });
  await waitFor(() => kiv.eval(`return document.querySelector(${JSON.stringify(input)}) === null`), {
    what: "the rename field to go",
  });
});
