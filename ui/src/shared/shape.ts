// Checks of the shape of a value read back from storage, where anything may stand: an older or
// altered record, or one written by hand.
export type Check = (v: unknown) => boolean;

export const is_object = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

export const is_string: Check = (v) => typeof v === "string";
export const is_boolean: Check = (v) => typeof v === "boolean";
export const is_number: Check = (v) => typeof v === "number" && Number.isFinite(v);
export const is_array: Check = (v) => Array.isArray(v);

export const nullable =
  (check: Check): Check =>
  (v) =>
    v === null || check(v);

export const array_of =
  (item: Check): Check =>
  (v) =>
    Array.isArray(v) && v.every(item);

// An object that has at least these fields, each of its shape; other fields may stand beside them.
export const object_with =
  (fields: Record<string, Check>): Check =>
  (v) =>
    is_object(v) && Object.entries(fields).every(([name, check]) => check(v[name]));

// The check that a value of the same kind as the given default passes.
export function like(value: unknown): Check {
  if (typeof value === "number") return is_number;
  if (typeof value === "string") return is_string;
  if (typeof value === "boolean") return is_boolean;
  if (Array.isArray(value)) return is_array;
  return is_object;
}
