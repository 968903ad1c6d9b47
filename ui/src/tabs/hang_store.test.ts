import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { WAIT_AGAIN_MS, create_hang_store, hang_notice_shown } from "./hang_store";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("the notice stands while a page doesn't answer; Wait holds it back for a while, an answer for good", () => {
  const store = create_hang_store();
  const shown = () => hang_notice_shown(store.getState(), "t");
  store.getState().wait("t");
  expect(store.getState().waiting).toEqual({}); // nothing to wait for yet
  store.getState().setHung("t", true);
  expect(shown()).toBe(true);
  expect(hang_notice_shown(store.getState(), "other")).toBe(false);

  store.getState().wait("t");
  expect(shown()).toBe(false);
  vi.advanceTimersByTime(WAIT_AGAIN_MS - 1);
  expect(shown()).toBe(false);
  vi.advanceTimersByTime(1);
  expect(shown()).toBe(true);

  store.getState().wait("t");
  store.getState().setHung("t", false);
  vi.advanceTimersByTime(WAIT_AGAIN_MS);
  expect(store.getState()).toMatchObject({ hung: {}, waiting: {} });
  expect(shown()).toBe(false);
});
