// The record without key; the same record when it has no such key, so a store that sets it changes
// nothing a subscriber compares.
export function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!Object.hasOwn(map, key)) return map;
  const rest = { ...map };
  delete rest[key];
  return rest;
}
