import { afterEach, describe, expect, test, vi } from "vitest";
import { persisted_store, type PersistOptions } from "./persisted_store";
import { RECORD_BUDGETS, storage_cost } from "./storage_budget";
import { storage_status } from "./storage_status";
import { array_of, is_number, is_object, is_string } from "./shape";

interface Demo {
  a: number;
  b: string[];
  c: { x: number; y?: string };
  bump(): void;
  noop(): void;
}

const make = (version = 0, more: Partial<PersistOptions<Demo>> = {}) =>
  persisted_store<Demo>(
    (set, get) => ({
      a: 1,
      b: ["d"],
      c: { x: 1 },
      bump: () => set({ a: get().a + 1 }),
      noop: () => {},
    }),
    { key: "kiv-demo", version, shape: { a: is_number, b: array_of(is_string), c: is_object }, ...more },
  );

const stored = () => localStorage.getItem("kiv-demo");

afterEach(() => localStorage.clear());

describe("record rule", () => {
  test.each([
    ["missing", null],
    ["invalid JSON", "{not json"],
    ["not an object", "[1,2]"],
    ["stateless", JSON.stringify({ version: 0 })],
  ])("%s record keeps the defaults", (_name, text) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    if (text !== null) localStorage.setItem("kiv-demo", text);
    const s = make();
    expect(s.getState()).toMatchObject({ a: 1, b: ["d"], c: { x: 1 } });
    // Nothing is written before the first action; a record that can't be read stays until then.
    expect(stored()).toBe(text);
    // Every record that gives way to the defaults says so, naming its key.
    expect(error).toHaveBeenCalledTimes(text === null ? 0 : 1);
    if (text !== null) expect(error.mock.calls[0][0]).toContain("kiv-demo");
  });

  test("a partial record replaces the fields it has, whole, and keeps the other defaults", () => {
    localStorage.setItem("kiv-demo", JSON.stringify({ state: { a: 5, c: { y: 2 }, bump: 3 } }));
    const s = make();
    expect(s.getState()).toMatchObject({ a: 5, b: ["d"], c: { y: 2 } });
    // A stored field that names an action can't replace it.
    s.getState().bump();
    expect(s.getState().a).toBe(6);
  });

  test("every action and every direct change writes the whole record, changed or not", () => {
    const s = make(3);
    s.getState().noop();
    expect(JSON.parse(stored()!)).toEqual({ state: { a: 1, b: ["d"], c: { x: 1 } }, version: 3 });
    localStorage.removeItem("kiv-demo");
    s.setState({ a: 7 });
    expect(JSON.parse(stored()!).state.a).toBe(7);
    // Written records load back.
    expect(make(3).getState().a).toBe(7);
  });
});

describe("a record of another version", () => {
  test.each([1, 3])("of version %i keeps every field that still has its shape", (old) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem("kiv-demo", JSON.stringify({ state: { a: 9, b: "not a list", c: { x: 4 } }, version: old }));
    const s = make(2);
    expect(s.getState()).toMatchObject({ a: 9, b: ["d"], c: { x: 4 } });
    expect(error).toHaveBeenCalledWith(expect.stringContaining('"b"'));
    // The next write is of the store's own version.
    s.getState().noop();
    expect(JSON.parse(stored()!)).toEqual({ state: { a: 9, b: ["d"], c: { x: 4 } }, version: 2 });
  });

  test("goes through the store's migration first, which is told the version it came from", () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    localStorage.setItem("kiv-demo", JSON.stringify({ state: { count: 5, b: ["k"] }, version: 1 }));
    const migrate = vi.fn((state: Record<string, unknown>) => ({ ...state, a: state.count }));
    const s = make(2, { migrate });
    expect(migrate).toHaveBeenCalledWith({ count: 5, b: ["k"] }, 1);
    expect(s.getState()).toMatchObject({ a: 5, b: ["k"] });
    // A record of the store's own version is never migrated.
    s.getState().noop();
    make(2, { migrate });
    expect(migrate).toHaveBeenCalledTimes(1);
  });
});

describe("the record's share of local storage", () => {
  afterEach(() => {
    storage_status.setState({ problem: null, dismissed: false });
    vi.restoreAllMocks();
  });
  const share = RECORD_BUDGETS["kiv-search"];

  test("a record over its share is written smaller, or not at all; the user is told once", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const shrink = (r: Record<string, unknown>) => {
      const b = r.b as string[];
      return b.length > 1 ? { ...r, b: b.slice(0, b.length >> 1) } : null;
    };
    const s = make(0, { key: "kiv-search", shrink });
    // Forty strings of a kilobyte in a 16 KiB share: the first half that fits is kept.
    s.setState({ b: Array.from({ length: 40 }, (_, i) => `${i}`.padEnd(1000, "x")) });
    const kept = JSON.parse(localStorage.getItem("kiv-search")!).state.b;
    expect(kept).toHaveLength(10);
    expect(storage_cost("kiv-search", localStorage.getItem("kiv-search")!)).toBeLessThanOrEqual(share);
    expect(storage_status.getState().problem).toBe(null);

    // One that no shrinking brings within the share leaves the stored record as it was.
    s.setState({ b: ["y".repeat(share)] });
    s.setState({ a: 2 });
    expect(JSON.parse(localStorage.getItem("kiv-search")!).state.b).toEqual(kept);
    expect(storage_status.getState().problem).toBe("refused");
    expect(error.mock.calls.filter((c) => String(c[0]).includes("over its share"))).toHaveLength(1);
  });

  test("characters outside Latin-1 cost two bytes each", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const s = make(0, { key: "kiv-search" });
    s.setState({ b: ["a".repeat(share * 0.6)] });
    expect(localStorage.getItem("kiv-search")).not.toBe(null);
    localStorage.clear();
    s.setState({ b: ["ж".repeat(share * 0.6)] });
    expect(localStorage.getItem("kiv-search")).toBe(null);
  });

  test("a write the engine refuses is tried again smaller; if that fails too the user is told", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const real = Storage.prototype.setItem;
    // The engine's quota, taken by records of no store: only a record of up to 100 characters fits.
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, k: string, v: string) {
      if (v.length > 100) throw new DOMException("quota", "QuotaExceededError");
      real.call(this, k, v);
    });
    const shrink = (r: Record<string, unknown>) => ((r.b as string[]).length ? { ...r, b: [] } : null);
    const s = make(0, { shrink });
    s.setState({ b: ["z".repeat(200)] });
    expect(JSON.parse(stored()!).state.b).toEqual([]);
    expect(storage_status.getState().problem).toBe(null);
    s.setState({ c: { x: 2, y: "z".repeat(200) } });
    expect(JSON.parse(stored()!).state.c).toEqual({ x: 1 });
    expect(storage_status.getState().problem).toBe("refused");
  });

  test("the shares of every record add up to less than the engine's quota", () => {
    const sum = Object.values(RECORD_BUDGETS).reduce((a, b) => a + b, 0);
    expect(sum).toBeLessThan(5 * 1024 * 1024);
  });
});
