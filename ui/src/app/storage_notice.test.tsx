import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { create_storage_status, storage_status } from "../shared/storage_status";
import { locale_store } from "../texts/locale_store";
import { StorageNotice } from "./storage_notice";

afterEach(() => {
  cleanup();
  storage_status.setState({ problem: null, dismissed: false });
  delete window.__kivStorageProblem;
  locale_store.setState({ locale: "en" });
});

test.each([
  ["disk-full", "en", "Kiv can't save changes: the disk is full"],
  ["read-only", "ru", "Kiv не может сохранять изменения: папка данных только для чтения"],
])("the native side's %s, told in %s", (problem, locale, text) => {
  window.__kivStorageProblem = problem;
  storage_status.setState({ problem: create_storage_status().getState().problem });
  locale_store.setState({ locale });
  render(<StorageNotice />);
  expect(screen.getByRole("alert").textContent).toContain(text);
});

test("told once: put away, it stays away, and a later refusal does not bring it back", () => {
  render(<StorageNotice />);
  expect(screen.queryByRole("alert")).toBeNull();
  act(() => storage_status.getState().report("refused"));
  expect(screen.getByRole("alert").textContent).toContain("its storage is full");
  // Only the refused record is lost, not every change.
  expect(screen.getByRole("alert").textContent).toContain("The latest changes may be lost");
  // The first problem is the one told.
  act(() => storage_status.getState().report("disk-full"));
  expect(screen.getByRole("alert").textContent).toContain("its storage is full");
  fireEvent.click(screen.getByRole("button", { name: "Hide this notice" }));
  expect(screen.queryByRole("alert")).toBeNull();
  act(() => storage_status.getState().report("refused"));
  expect(screen.queryByRole("alert")).toBeNull();
});

test("anything else the native side might leave there is no problem", () => {
  window.__kivStorageProblem = "<b>bad</b>";
  expect(create_storage_status().getState().problem).toBe(null);
});
