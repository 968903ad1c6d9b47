import { afterEach, expect, test, vi } from "vitest";
import { autoUpdate } from "./updater";
import { install_fake_ipc } from "../test/fake_ipc";

let fake: ReturnType<typeof install_fake_ipc>;
afterEach(() => fake.uninstall());

test("no update: nothing is installed", async () => {
  fake = install_fake_ipc(() => null);
  await autoUpdate();
  expect(fake.calls.map((c) => c.cmd)).toEqual(["updater.check"]);
});

test.each(["updater.check", "updater.download_and_install", "process.restart"])(
  "a failure of %s ends the flow with a warning and never throws",
  async (failing) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fake = install_fake_ipc((cmd) => {
      if (cmd === failing) throw "offline";
      return cmd === "updater.check" ? { version: "2.0.0" } : null;
    });
    await expect(autoUpdate()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("[Kiv] update check failed", "offline");
    expect(fake.calls.at(-1)!.cmd).toBe(failing);
  },
);
