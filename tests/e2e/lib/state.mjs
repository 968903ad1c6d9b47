// Stored interface state laid down before the interface's script reads it, exactly as earlier
// sessions leave it.
import { makeSession, onboardingDoneScript, startKiv } from "./kiv.mjs";
import { activeMainWindow } from "./input.mjs";
import { startSite } from "./tabs.mjs";

// A test prelude (KIV_TEST_UI_PRELUDE) holding a tab model, with the onboarding counted as done.
export function statePrelude(tabs, activeId, folders = []) {
  const record = { state: { tabs, folders, activeId, wallpaper: null, closed: [] }, version: 0 };
  return `${onboardingDoneScript}
    try { localStorage.setItem("kiv-state", ${JSON.stringify(JSON.stringify(record))}); } catch {}`;
}

// A tab of the stored model; n makes its id.
export const storedTab = (n, url, extra = {}) => ({
  id: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
  title: `Tab ${n}`,
  url,
  folderId: null,
  pinned: false,
  ...extra,
});

// Starts the program on a stored tab model, with a loopback site to point its tabs at
// (tabs(site) gives them) and its window main active for real input; all of it ends with the test.
export async function startWithTabs(t, { tabs, activeId, folders, binary, env = {} } = {}) {
  const session = await makeSession();
  const site = await startSite();
  // A prelude of the test's own runs after the stored state's.
  const prelude = [tabs ? statePrelude(tabs(site), activeId, folders) : "", env.KIV_TEST_UI_PRELUDE ?? ""].join("\n");
  const kiv = await startKiv(session, { binary, env: { ...env, KIV_TEST_UI_PRELUDE: prelude } });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    await session.close();
  });
  return { kiv, site, win: await activeMainWindow(kiv.proc.pid) };
}
