import { afterEach, describe, expect, test } from "vitest";
import { native_bridge } from "./native_bridge";
import { flush, install_fake_ipc } from "../test/fake_ipc";

describe("webview_queue", () => {
  let fake: ReturnType<typeof install_fake_ipc>;
  afterEach(() => fake.uninstall());

  test("create, navigate and destroy start one after another, a failing create blocks nothing", async () => {
    fake = install_fake_ipc();
    const rect = { x: 1, y: 2, width: 300, height: 200 };
    const created = native_bridge.create("t1", "https://a.test/", rect);
    const navigated = native_bridge.navigate("t1", "https://b.test/");
    const destroyed = native_bridge.destroy("t1");
    const bounds = native_bridge.setBounds("t1", rect);
    await flush();

    // Only the queue's head has reached the native side; the unqueued call doesn't wait for it.
    const call = (cmd: string) => fake.calls.find((c) => c.cmd === cmd)!;
    expect(fake.calls.map((c) => c.cmd).sort()).toEqual(["webview_create", "webview_set_bounds"]);
    expect(call("webview_create").args).toEqual({
      label: "t1", url: "https://a.test/", x: 1, y: 2, width: 300, height: 200,
      glass: false, adblock: true, proxy: false,
    });

    call("webview_create").reject("boom");
    await expect(created).rejects.toBe("boom");
    await flush();
    expect(fake.calls.slice(2).map((c) => c.cmd)).toEqual(["webview_navigate"]);

    call("webview_navigate").reject("web view not found: t1");
    await expect(navigated).rejects.toBe("web view not found: t1");
    await flush();
    expect(fake.calls.slice(3)).toMatchObject([{ cmd: "webview_destroy", args: { label: "t1" } }]);

    call("webview_destroy").resolve(null);
    await expect(destroyed).resolves.toBeNull();
    call("webview_set_bounds").resolve(null);
    await expect(bounds).resolves.toBeNull();
  });

  test("a queued call issued after the queue drained starts at once", async () => {
    fake = install_fake_ipc(() => null);
    await native_bridge.destroy("x");
    const p = native_bridge.navigate("y", "https://c.test/");
    await flush();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["webview_destroy", "webview_navigate"]);
    await p;
  });
});

describe("native_bridge", () => {
  test("rejects with the error string when the program's bridge is missing", async () => {
    await expect(native_bridge.exists("x")).rejects.toBe("native bridge unavailable");
  });

  test("history wrappers ask the engine, not the page", async () => {
    const fake = install_fake_ipc(() => null);
    await native_bridge.back("l");
    await native_bridge.forward("l");
    await native_bridge.reload("l");
    await native_bridge.reload("l", true);
    await native_bridge.stop("l");
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["webview_go_back", { label: "l" }],
      ["webview_go_forward", { label: "l" }],
      ["webview_reload", { label: "l", fromNetwork: false }],
      ["webview_reload", { label: "l", fromNetwork: true }],
      ["webview_stop", { label: "l" }],
    ]);
    fake.uninstall();
  });
});
