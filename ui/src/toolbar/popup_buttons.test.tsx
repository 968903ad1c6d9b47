import { act, cleanup, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, expect, test, vi } from "vitest";
import { download_store } from "../downloads/download_store";
import { on_download_event } from "../downloads/download_events";
import { privacy_store } from "../privacy/privacy_store";
import { tab_store } from "../tabs/tab_store";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { PopupButtons } from "./popup_buttons";
import { popup_control } from "../popups/popup_control";

let fake: ReturnType<typeof install_fake_ipc>;
const opens = () => fake.calls.filter((c) => c.cmd === "ui_popup_open");
const click = (name: string) => act(() => screen.getByRole("button", { name }).click());

// One bridge for the file: the pop-up's action subscription is made once for the interface's lifetime.
beforeAll(() => {
  fake = install_fake_ipc(() => null);
});
afterAll(() => fake.uninstall());
beforeEach(() => {
  fake.calls.length = 0;
  download_store.setState({ items: [], unseen: 0 });
  privacy_store.setState({ vpn: false, vpnBusy: false });
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({
    x: 960, y: 8, left: 960, top: 8, right: 1000, bottom: 40, width: 40, height: 32, toJSON() {},
  } as DOMRect);
  window.innerWidth = 1280;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

test("downloads: badge until shown; a download while shown rebuilds the page and leaves no badge", async () => {
  render(<PopupButtons />);
  for (let i = 0; i < 10; i++) act(() => on_download_event({ phase: "start", url: `https://a.test/${i}`, name: `f${i}`, path: `/d/${i}` }));
  expect(screen.getByTestId("downloads-badge").textContent).toBe("9+");
  click("Downloads");
  expect(opens().at(-1)?.args).toMatchObject({ x: 660, y: 46, width: 340, height: 430 });
  expect(screen.queryByTestId("downloads-badge")).toBeNull();
  act(() => on_download_event({ phase: "start", url: "https://a.test/new", name: "new<1>.txt", path: "/d/n" }));
  expect(String(opens().at(-1)?.args?.html)).toContain("new&lt;1&gt;.txt");
  expect(screen.queryByTestId("downloads-badge")).toBeNull();
  // The page lost focus: it reports close, and the native pop-up goes.
  fake.fire("kiv-ui", { action: "close" });
  await act(flush);
  expect(popup_control.getState().shown).toBeNull();
  expect(fake.calls.at(-1)?.cmd).toBe("ui_popup_close");
});

test("tunnel: one pop-up at a time; its switch flips vpn and the open page follows", async () => {
  render(<PopupButtons />);
  click("Downloads");
  click("Kiv VPN");
  expect(popup_control.getState().shown).toBe("tunnel");
  expect(opens().at(-1)?.args).toMatchObject({ x: 728, width: 272, height: 212 });
  fake.fire("kiv-ui", { action: "vpn" });
  await act(flush);
  expect(privacy_store.getState().vpn).toBe(true);
  // Starting, not yet protected: every page it was rebuilt into since the flip says so.
  const after_flip = opens().slice(2).map((c) => String(c.args?.html));
  expect(after_flip.length).toBeGreaterThan(0);
  for (const html of after_flip) expect(html).toContain("Connecting…");
  act(() => tab_store.getState().addTab("https://b.test/"));
  expect(popup_control.getState().shown).toBeNull();
});
