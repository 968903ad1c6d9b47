import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { create_suggestion_feed } from "./suggestion_feed";

let asked: string[];
let answers: Map<string, (s: string[]) => void>;
let applied: string[][];
const fetch = (q: string) =>
  new Promise<string[]>((resolve) => {
    asked.push(q);
    answers.set(q, resolve);
  });

beforeEach(() => {
  vi.useFakeTimers();
  asked = [];
  answers = new Map();
  applied = [];
});
afterEach(() => vi.useRealTimers());

test("one request per 180 ms pause, for the trimmed text", async () => {
  const feed = create_suggestion_feed((s) => applied.push(s), fetch);
  for (const text of ["k", "ki", "kiw", " kiwi "]) {
    feed.change(text);
    await vi.advanceTimersByTimeAsync(100);
  }
  expect(asked).toEqual([]);
  await vi.advanceTimersByTimeAsync(79);
  expect(asked).toEqual([]);
  await vi.advanceTimersByTimeAsync(1);
  expect(asked).toEqual(["kiwi"]);
  answers.get("kiwi")!(["kiwi fruit"]);
  await vi.advanceTimersByTimeAsync(0);
  expect(applied.at(-1)).toEqual(["kiwi fruit"]);
});

test("below two characters nothing is asked and the list empties at once", async () => {
  const feed = create_suggestion_feed((s) => applied.push(s), fetch);
  feed.change("ab");
  feed.change(" a ");
  expect(applied).toEqual([[]]);
  feed.change("   ");
  feed.change("🦊");
  await vi.advanceTimersByTimeAsync(1000);
  expect(asked).toEqual([]);
  expect(applied).toEqual([[], [], []]);
});

test("overlapping answers are applied as they arrive; a started request is never cancelled", async () => {
  const feed = create_suggestion_feed((s) => applied.push(s), fetch);
  feed.change("ab");
  await vi.advanceTimersByTimeAsync(180);
  feed.change("abc");
  await vi.advanceTimersByTimeAsync(180);
  expect(asked).toEqual(["ab", "abc"]);
  answers.get("abc")!(["abc!"]);
  await vi.advanceTimersByTimeAsync(0);
  answers.get("ab")!(["ab!"]);
  await vi.advanceTimersByTimeAsync(0);
  expect(applied).toEqual([["abc!"], ["ab!"]]);
});

test("clear asks nothing, empties the list and drops answers to earlier typing", async () => {
  const feed = create_suggestion_feed((s) => applied.push(s), fetch);
  feed.change("ab");
  await vi.advanceTimersByTimeAsync(180);
  feed.change("abc");
  feed.clear();
  await vi.advanceTimersByTimeAsync(1000);
  expect(asked).toEqual(["ab"]);
  expect(applied).toEqual([[]]);
  answers.get("ab")!(["ab!"]);
  await vi.advanceTimersByTimeAsync(0);
  expect(applied).toEqual([[]]);
  // Typing afterwards is asked for and applied as before.
  feed.change("xy");
  await vi.advanceTimersByTimeAsync(180);
  answers.get("xy")!(["xy!"]);
  await vi.advanceTimersByTimeAsync(0);
  expect(applied).toEqual([[], ["xy!"]]);
});

test("dispose drops the pending request", async () => {
  const feed = create_suggestion_feed((s) => applied.push(s), fetch);
  feed.change("abc");
  feed.dispose();
  await vi.advanceTimersByTimeAsync(1000);
  expect(asked).toEqual([]);
});

test("a failing fetch leaves the suggestions alone", async () => {
  const feed = create_suggestion_feed((s) => applied.push(s), () => Promise.reject(new Error("down")));
  feed.change("abc");
  await vi.advanceTimersByTimeAsync(200);
  expect(applied).toEqual([]);
});
