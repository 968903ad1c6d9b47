// The engine keeps 5 MiB of local storage for the interface's origin, shared by every record.
// Each record has a share of its own and the shares add up to less than the whole, so no record,
// however a page makes it grow, can leave another without room.
export const LOCAL_STORAGE_QUOTA = 5 * 1024 * 1024;

const KiB = 1024;
const SMALL = 16 * KiB;

export const RECORD_BUDGETS: Readonly<Record<string, number>> = {
  "kiv-history": 1024 * KiB,
  "kiv-bookmarks": 512 * KiB,
  "kiv-downloads": 128 * KiB,
  "kiv-search": SMALL,
  "kiv-locale": SMALL,
  "kiv-privacy": SMALL,
  "kiv-onboarding": SMALL,
  "kiv-theme": SMALL,
  "kiv-ai": SMALL,
  "kiv-customize-v2": SMALL,
  // The tabs and the wallpaper take what the others leave, less a margin for records of no store.
  "kiv-state": 3280 * KiB,
};

// What a record costs against the quota as the engine counts it: the key and the text, one byte a
// character while every character fits in Latin-1, two once any does not.
export function storage_cost(key: string, text: string): number {
  // eslint-disable-next-line no-control-regex
  const wide = /[^\u0000-\u00ff]/.test(text);
  return key.length + text.length * (wide ? 2 : 1);
}

// Records of no store in the table (a test's, say) get the small share.
export function record_budget(key: string): number {
  return Object.hasOwn(RECORD_BUDGETS, key) ? RECORD_BUDGETS[key] : SMALL;
}
