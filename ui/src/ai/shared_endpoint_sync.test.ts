import { cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { flush, install_fake_ipc } from "../test/fake_ipc";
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

test("a refused endpoint, as while it is being typed, holds up none that follow", async () => {
  const warn = vi.spyOn(console, "warn");
  const error = vi.spyOn(console, "error");
  fake.uninstall();
  fake = install_fake_ipc((cmd, args) => {
    if (cmd === "http.set_shared_endpoint" && args?.url === "http://1") throw "shared endpoint refused: http://1/ is an http URL";
  });
  ai_store.setState({ sharedEndpoint: "http://1" });
  const { rerender } = renderHook(() => useSharedEndpointSync());
  ai_store.setState({ sharedEndpoint: "http://127.0.0.1:8080/chat" });
  rerender();
  await flush();
  expect(told()).toEqual([{ url: "http://1" }, { url: "http://127.0.0.1:8080/chat" }]);
  expect(warn).not.toHaveBeenCalled();
  expect(error).not.toHaveBeenCalled();
});
