// Stored interface state laid down before the interface's script reads it, exactly as earlier
// sessions leave it.
import { onboardingDoneScript } from "./kiv.mjs";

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
