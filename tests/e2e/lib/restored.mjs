// A program started on tabs of a test's own loopback pages, as after a restart: the stored tab
// record is laid down before the interface reads it, the first tab is in front and its page in the
// page area, and the window is the active one, ready for real input.
import http from "node:http";
import { execFileAsync, makeSession, onboardingDoneScript, startKiv, waitFor } from "./kiv.mjs";
import { activeMainWindow, pageShown, tabState } from "./input.mjs";

export const tabId = (i) => `00000000-0000-4000-8000-0000000000${String(i + 1).padStart(2, "0")}`;

// A loopback site whose pages answer page(req, res, url) (null: a plain page naming its path);
// every request is kept with its path and headers.
export async function startSite(page = () => null) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    requests.push({ path: url.pathname, headers: req.headers });
    if (page(req, res, url) !== null) return;
    res.setHeader("content-type", "text/html; charset=utf-8");
    res.end(`<!doctype html><title>${url.pathname}</title><body>page ${url.pathname}</body>`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const port = server.address().port;
  return {
    requests,
    port,
    url: (p, host = "127.0.0.1") => `http://${host}:${port}${p}`,
    hits: (p) => requests.filter((r) => r.path === p).length,
    close: () => new Promise((r) => server.close(r)),
  };
}

// Starts the program on one tab per address, in Russian when ru. Resolves once the first tab's page
// stands in the page area.
export async function startOn(t, site, urls, { ru = false, env = {}, session: given, binary } = {}) {
  const session = given ?? (await makeSession());
  const tabs = urls.map((url, i) => ({ id: tabId(i), title: url, url, folderId: null, pinned: false }));
  const record = { state: { tabs, folders: [], activeId: tabs[0].id, wallpaper: null, closed: [] }, version: 0 };
  const locale = { state: { locale: ru ? "ru" : "en", autoTranslate: false, translateTo: "en" }, version: 0 };
  const prelude = `${onboardingDoneScript}
    try {
      if (localStorage.getItem("kiv-state") === null) localStorage.setItem("kiv-state", ${JSON.stringify(JSON.stringify(record))});
      if (localStorage.getItem("kiv-locale") === null) localStorage.setItem("kiv-locale", ${JSON.stringify(JSON.stringify(locale))});
    } catch {}`;
  const kiv = await startKiv(session, { env: { ...env, KIV_TEST_UI_PRELUDE: prelude }, ...(binary ? { binary } : {}) });
  t.after(async () => {
    await kiv.stop();
    await site.close();
    if (!given) await session.close();
  });
  if (tabs[0].url.startsWith("http"))
    await waitFor(() => pageShown(kiv, tabs[0].id), { what: "the first tab's page in the page area", timeout: 60000 });
  else
    await waitFor(() => kiv.eval(`return document.querySelectorAll("[data-tab-id]").length === ${tabs.length}`), {
      what: "the interface's tab rows",
    });
  const win = await activeMainWindow(kiv.proc.pid);
  return { kiv, win, tabs, session };
}

// The address of the tab in front, as the interface last stored it.
export async function activeUrl(kiv) {
  const state = await tabState(kiv);
  return state?.tabs.find((tab) => tab.id === state.activeId)?.url;
}

// The page in a tab has loaded (the empty document a new view starts with doesn't count).
export function loaded(kiv, label, pathname) {
  return waitFor(
    () =>
      kiv.eval(`return location.pathname === ${JSON.stringify(pathname)} && document.readyState === "complete"`, label).catch(() => false),
    { what: `${pathname} loaded in ${label}`, timeout: 60000 },
  );
}

// The colour of one pixel of an image, as "srgb(r,g,b)" (ImageMagick's words).
export async function pixelAt(file, { x, y }) {
  const { stdout } = await execFileAsync("convert", [file, "-format", `%[pixel:p{${x},${y}}]`, "info:"]);
  return stdout.trim();
}
