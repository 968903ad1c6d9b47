import { afterEach, describe, expect, test, vi } from "vitest";
import { persisted_store } from "./persisted_store";
import { array_of, is_number, is_object, is_string } from "./shape";

interface Demo {
  a: number;
  b: string[];
  c: { x: number };
  bump(): void;
  noop(): void;
}

const make = (version = 0) =>
  persisted_store<Demo>(
    (set, get) => ({
      a: 1,
      b: ["d"],
      c: { x: 1 },
      bump: () => set({ a: get().a + 1 }),
      noop: () => {},
    }),
    { key: "kiv-demo", version, shape: { a: is_number, b: array_of(is_string), c: is_object } },
  );

const stored = () => localStorage.getItem("kiv-demo");

afterEach(() => localStorage.clear());

describe("record rule", () => {
  test.each([
    ["missing", null],
    ["invalid JSON", "{not json"],
    ["not an object", "[1,2]"],
    ["another version", JSON.stringify({ state: { a: 9 }, version: 1 })],
  ])("%s record keeps the defaults", (_name, text) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    if (text !== null) localStorage.setItem("kiv-demo", text);
    const s = make();
    expect(s.getState()).toMatchObject({ a: 1, b: ["d"], c: { x: 1 } });
    // Nothing is written before the first action; a record of another version stays until then.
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
