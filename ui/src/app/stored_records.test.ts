import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { create_ai_store } from "../ai/ai_store";
import { create_download_store } from "../downloads/download_store";
import { create_onboarding_store } from "../onboarding/onboarding_store";
import { create_privacy_store } from "../privacy/privacy_store";
import { create_bookmark_store } from "../search/bookmark_store";
import { create_history_store } from "../search/history_store";
import { create_search_store } from "../search/search_store";
import { create_tab_store } from "../tabs/tab_store";
import { RECORD_BUDGETS } from "../shared/storage_budget";
import { install_fake_ipc } from "../test/fake_ipc";
import { create_locale_store } from "../texts/locale_store";
import { create_customize_store, customize_defaults } from "../theme/customize_store";
import { create_theme_store } from "../theme/theme_store";

// Every store that keeps a record in local storage, each with a record that differs from its
// defaults in every field, so that a field falling back can be told from one kept.
type Sample = Record<string, unknown>;
interface StoreCase {
  key: string;
  version: number;
  make: () => { getState(): object };
  sample: Sample;
  // Fields for which null is a stored value of its own.
  nullable?: string[];
}

const customized = {
  ...customize_defaults(),
  glassBlur: 10,
  glassOpacity: 0.8,
  reduceMotion: true,
  accent2: "#123456",
  buttonStyle: "outline",
  fontFamily: "Georgia, serif",
};
customized.sections.tab = { ...customized.sections.tab, blur: 12, textColor: "#abcdef" };

const stores: StoreCase[] = [
  {
    key: "kiv-state",
    version: 0,
    make: create_tab_store,
    sample: {
      tabs: [{ id: "a", title: "A", url: "https://a.test/", folderId: "f", pinned: true }],
      folders: [{ id: "f", name: "Work", expanded: false, pinned: true }],
      activeId: "a",
      wallpaper: "data:image/png;base64,AAAA",
      closed: [{ url: "https://c.test/", title: "C", folderId: null, closedAt: 5 }],
    },
    nullable: ["wallpaper"],
  },
  {
    key: "kiv-theme",
    version: 0,
    make: create_theme_store,
    sample: { theme: "light", accent: "#8fa67e", customBg: "#101010", customText: "#fafafa", glassSites: false },
  },
  { key: "kiv-customize-v2", version: 2, make: create_customize_store, sample: customized },
  { key: "kiv-onboarding", version: 0, make: create_onboarding_store, sample: { done: true } },
  {
    key: "kiv-locale",
    version: 0,
    make: () => create_locale_store(() => "de-DE"),
    sample: { locale: "ru", autoTranslate: true, translateTo: "ja" },
  },
  { key: "kiv-search", version: 0, make: create_search_store, sample: { engineId: "google" } },
  {
    key: "kiv-history",
    version: 0,
    make: create_history_store,
    sample: { entries: [{ url: "https://h.test/", title: "H", visitedAt: 9, visits: 2 }] },
  },
  {
    key: "kiv-bookmarks",
    version: 0,
    make: create_bookmark_store,
    sample: { bookmarks: [{ id: "b", url: "https://b.test/", title: "B", addedAt: 3 }] },
  },
  {
    key: "kiv-downloads",
    version: 0,
    make: create_download_store,
    sample: {
      items: [{ id: "d", name: "f.zip", url: "https://d.test/f.zip", path: "/tmp/f.zip", status: "done", startedAt: 4 }],
    },
  },
  { key: "kiv-privacy", version: 0, make: create_privacy_store, sample: { adblock: false, vpn: true } },
  {
    key: "kiv-ai",
    version: 0,
    make: create_ai_store,
    sample: { provider: "openai", model: "gpt-4o", useShared: false, sharedEndpoint: "https://chat.test/v1" },
  },
];

// A value of another kind than the sample's, so that no shape can take both.
function other_kind(v: unknown): unknown {
  if (typeof v === "string") return 7;
  if (typeof v === "number" || typeof v === "boolean") return "7";
  if (Array.isArray(v)) return [null];
  return [1];
}

// Tab ids are drawn at random: a fresh store's tabs compare by everything else.
function comparable(field: string, value: unknown): unknown {
  if (field === "tabs" && Array.isArray(value)) return value.map((t: Record<string, unknown>) => ({ ...t, id: "<id>" }));
  if (field === "activeId") return "<id>";
  return value;
}

const store_state = (make: StoreCase["make"]) => make().getState() as Record<string, unknown>;

const cases = stores.flatMap((s) =>
  Object.keys(s.sample).flatMap((field) => {
    const bad = [other_kind(s.sample[field])];
    if (!s.nullable?.includes(field)) bad.push(null);
    return bad.map((value) => ({ ...s, field, value }));
  }),
);

let error: ReturnType<typeof vi.spyOn>;
let fake: ReturnType<typeof install_fake_ipc>;
beforeEach(() => {
  localStorage.clear();
  fake = install_fake_ipc(() => null);
  error = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  fake.uninstall();
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("a stored record that is all of the right shape", () => {
  test.each(stores)("$key loads every field and reports nothing", ({ key, version, make, sample }) => {
    localStorage.setItem(key, JSON.stringify({ state: sample, version }));
    const state = store_state(make);
    for (const [field, value] of Object.entries(sample)) expect(state[field], field).toEqual(value);
    expect(error).not.toHaveBeenCalled();
  });
});

test("every store's record has a share of local storage of its own", () => {
  for (const { key } of stores) expect(Object.hasOwn(RECORD_BUDGETS, key), key).toBe(true);
  expect(Object.keys(RECORD_BUDGETS).sort()).toEqual(stores.map((s) => s.key).sort());
});

describe("a stored record of another version", () => {
  // Version 0 stores have no earlier version; a later one (a downgrade) is read by the same rule.
  test.each(stores)("$key keeps every field of the right shape", ({ key, version, make, sample }) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    localStorage.setItem(key, JSON.stringify({ state: sample, version: version > 0 ? version - 1 : version + 1 }));
    const state = store_state(make);
    for (const [field, value] of Object.entries(sample)) expect(state[field], field).toEqual(value);
    expect(error).not.toHaveBeenCalled();
  });
});

describe("a stored field of the wrong shape", () => {
  test.each(cases)("$key: $field = $value falls back to its default alone", ({ key, version, make, sample, field, value }) => {
    const defaults = store_state(make);
    localStorage.setItem(key, JSON.stringify({ state: { ...sample, [field]: value }, version }));
    const state = store_state(make);
    expect(comparable(field, state[field])).toEqual(comparable(field, defaults[field]));
    for (const [other, kept] of Object.entries(sample)) {
      // The active tab is one of the tabs: with the stored tabs gone it is the fresh one.
      if (other === field || (field === "tabs" && other === "activeId")) continue;
      expect(state[other], other).toEqual(kept);
    }
    expect(error).toHaveBeenCalledWith(expect.stringMatching(new RegExp(`${key}.*"${field}"`)));
  });

  test.each([
    ["a tab that is null", { tabs: [null] }],
    ["no folders at all", { folders: null }],
    ["an active id that names no tab", { activeId: "gone" }],
    ["no tabs", { tabs: [] }],
  ])("kiv-state with %s still gives a tab to show, and it is the active one", (_name, state) => {
    const { sample } = stores[0];
    localStorage.setItem("kiv-state", JSON.stringify({ state: { ...sample, ...state }, version: 0 }));
    const s = create_tab_store().getState();
    expect(s.tabs.length).toBeGreaterThan(0);
    expect(s.tabs.map((t) => t.id)).toContain(s.activeId);
    expect(Array.isArray(s.folders)).toBe(true);
  });

  test("a block style keeps its fields of the right kind; one of another kind takes its default", () => {
    const sections = {
      ...customized.sections,
      tab: { ...customized.sections.tab, blur: "12", radius: 20, textColor: null, custom: "kept" },
    };
    localStorage.setItem("kiv-customize-v2", JSON.stringify({ state: { ...customized, sections }, version: 2 }));
    const tab = create_customize_store().getState().sections.tab as unknown as Record<string, unknown>;
    expect(tab).toMatchObject({ blur: 0, radius: 20, textColor: "", custom: "kept" });
    expect(error).toHaveBeenCalledWith(expect.stringContaining('"sections.tab.blur"'));
    expect(error).toHaveBeenCalledWith(expect.stringContaining('"sections.tab.textColor"'));
  });
});
