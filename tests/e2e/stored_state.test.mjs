// The interface's stored records in the real program: a record of the right version but the
// wrong shape costs only the fields that are wrong; the window always shows the interface.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeSession, onboardingDoneScript, startKiv, waitFor } from "./lib/kiv.mjs";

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
