import { expect, test } from "vitest";
import { create_ui_store } from "./ui_store";

test("suppressors are a set; suppressed follows whether any is left", () => {
  const ui = create_ui_store();
  ui.getState().setSuppressor("palette", true);
  ui.getState().setSuppressor("palette", true);
  ui.getState().setSuppressor("omnibox", true);
  expect(ui.getState().suppressors).toEqual(["palette", "omnibox"]);
  ui.getState().setSuppressor("palette", false);
  expect(ui.getState().suppressed).toBe(true);
  ui.getState().setSuppressor("omnibox", false);
  ui.getState().setSuppressor("omnibox", false);
  expect(ui.getState()).toMatchObject({ suppressors: [], suppressed: false });
});
