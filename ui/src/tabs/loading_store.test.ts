import { expect, test } from "vitest";
import { create_loading_store } from "./loading_store";

test("setLoading changes nothing when a missing entry is set false", () => {
  const l = create_loading_store();
  const before = l.getState().loading;
  l.getState().setLoading("t", false);
  expect(l.getState().loading).toBe(before);
  l.getState().setLoading("t", true);
  expect(l.getState().loading).toEqual({ t: true });
});
