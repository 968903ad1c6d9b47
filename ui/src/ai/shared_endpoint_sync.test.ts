import { cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { ai_store } from "./ai_store";
import { useSharedEndpointSync } from "./shared_endpoint_sync";

let fake: ReturnType<typeof install_fake_ipc>;
const told = () => fake.calls.filter((c) => c.cmd === "http.set_shared_endpoint").map((c) => c.args);

beforeEach(() => {
  fake = install_fake_ipc(() => null);
  ai_store.setState({ useShared: true, sharedEndpoint: "" });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.restoreAllMocks();
});

test("the shell is told the endpoint in use at start and whenever it changes", () => {
  ai_store.setState({ sharedEndpoint: "http://127.0.0.1:11434/api/chat" });
  const { rerender } = renderHook(() => useSharedEndpointSync());
  const steps: [Partial<{ useShared: boolean; sharedEndpoint: string }>, string | null][] = [
    [{ sharedEndpoint: "https://ai.example.org/v1/chat" }, "https://ai.example.org/v1/chat"],
    // Off, the endpoint is not in use even though it stays entered.
    [{ useShared: false }, null],
    [{ sharedEndpoint: "https://other.example.org/" }, null],
    [{ useShared: true }, "https://other.example.org/"],
    [{ sharedEndpoint: "" }, null],
  ];
  for (const [change] of steps) {
    ai_store.setState(change);
    rerender();
  }
  expect(told()).toEqual([
    { url: "http://127.0.0.1:11434/api/chat" },
    { url: "https://ai.example.org/v1/chat" },
    { url: null },
    { url: "https://other.example.org/" },
    { url: null },
  ]);
});

test("a refused endpoint is only noted on the console", async () => {
  const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  fake.uninstall();
  fake = install_fake_ipc((cmd) => {
    if (cmd === "http.set_shared_endpoint") throw "shared endpoint refused: http://ai.example.org/ is an http URL";
  });
  ai_store.setState({ sharedEndpoint: "http://ai.example.org/" });
  renderHook(() => useSharedEndpointSync());
  await vi.waitFor(() => expect(warn).toHaveBeenCalled());
  expect(warn).toHaveBeenCalledWith("[Kiv] shared AI endpoint refused", "shared endpoint refused: http://ai.example.org/ is an http URL");
});
