import { cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc, type PendingCall } from "../test/fake_ipc";
import { tunnel_status } from "../popups/tunnel_popup";
import { tunnel_action } from "../popups/tunnel_button";
import { create_privacy_store, privacy_store } from "./privacy_store";
import { load_tunnel_id, run_tunnel, TUNNEL_ID_KEY, TUNNEL_ID_READ_TIMEOUT_MS, usePrivacySync } from "./privacy_sync";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
let fake: ReturnType<typeof install_fake_ipc>;
const pending = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd);
const last = (cmd: string): PendingCall => pending(cmd).at(-1)!;
const status = () => {
  const s = privacy_store.getState();
  return tunnel_status(s.vpn, s.vpnBusy, false);
};

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  fake = install_fake_ipc();
  privacy_store.setState({ adblock: true, vpn: false, vpnBusy: false, vpnId: ID });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("tunnel synchronisation", () => {
  test("on: Connecting… until 1200 ms after vpn_start answered, then Protected", async () => {
    const { rerender } = renderHook(() => usePrivacySync());
    tunnel_action("vpn");
    rerender();
    expect(status()).toBe("Connecting…");
    expect(last("vpn_start").args).toEqual({ uuid: ID });
    last("vpn_start").resolve(null);
    await vi.advanceTimersByTimeAsync(1199);
    expect(status()).toBe("Connecting…");
    await vi.advanceTimersByTimeAsync(1);
    expect(status()).toBe("Protected");
  });

  test("a failed start turns the switch off and says so", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    privacy_store.getState().setVpn(true);
    run_tunnel(true, ID);
    last("vpn_start").reject("xray binary not found");
    await vi.advanceTimersByTimeAsync(0);
    expect(error).toHaveBeenCalledWith("[Kiv] vpn start failed", "xray binary not found");
    expect(privacy_store.getState()).toMatchObject({ vpn: false, vpnBusy: false });
    expect(status()).toBe("Turn on");
  });

  test("switching off while connecting stops at once; the late answer changes nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { rerender } = renderHook(() => usePrivacySync());
    privacy_store.getState().setVpn(true);
    rerender();
    const start = last("vpn_start");
    const stops = pending("vpn_stop").length;
    privacy_store.getState().setVpn(false);
    rerender();
    expect(pending("vpn_stop").length).toBe(stops + 1);
    expect(status()).toBe("Turn on");
    start.reject("late");
    await vi.advanceTimersByTimeAsync(1500);
    expect(error).toHaveBeenCalledWith("[Kiv] vpn start failed", "late");
    expect(privacy_store.getState()).toMatchObject({ vpn: false, vpnBusy: false });
  });

  test("the switch stored on starts the tunnel once the id has been read back", async () => {
    privacy_store.setState({ vpn: true, vpnId: "" });
    renderHook(() => usePrivacySync());
    expect(status()).toBe("Connecting…");
    expect(pending("vpn_start")).toHaveLength(0);
    privacy_store.getState().setVpnId(ID);
    await vi.advanceTimersByTimeAsync(0);
    expect(last("vpn_start").args).toEqual({ uuid: ID });
  });

  test("ad blocking follows the switch", async () => {
    const { rerender } = renderHook(() => usePrivacySync());
    privacy_store.getState().setAdblock(false);
    rerender();
    expect(pending("set_adblock").map((c) => c.args)).toEqual([{ enabled: true }, { enabled: false }]);
  });
});

describe("tunnel id", () => {
  const answer = async (cmd: string, value: unknown, fails = false) => {
    await vi.advanceTimersByTimeAsync(0);
    const c = last(cmd);
    if (fails) c.reject(value as string);
    else c.resolve(value);
    await vi.advanceTimersByTimeAsync(0);
  };

  test("the first start makes one and keeps it in the protected store, never in the record", async () => {
    const store = create_privacy_store();
    const done = load_tunnel_id(store);
    await answer("secret.get", null);
    await done;
    const set = last("secret.set");
    expect(set.args?.key).toBe(TUNNEL_ID_KEY);
    expect(String(set.args?.value)).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    // The tunnel need not wait for the write.
    expect(store.getState().vpnId).toBe(set.args?.value);
    set.resolve(null);
    expect(localStorage.getItem("kiv-privacy")).not.toContain(String(set.args?.value));
  });

  test("a later start reads it back", async () => {
    const store = create_privacy_store();
    const done = load_tunnel_id(store);
    await answer("secret.get", ID);
    await done;
    expect(store.getState().vpnId).toBe(ID);
    expect(pending("secret.set")).toHaveLength(0);
  });

  test("an id stored in clear moves to the protected store and leaves the record", async () => {
    localStorage.setItem("kiv-privacy", JSON.stringify({ state: { adblock: false, vpn: true, vpnId: ID }, version: 0 }));
    const store = create_privacy_store();
    expect(store.getState()).toMatchObject({ adblock: false, vpn: true, vpnId: "" });
    const done = load_tunnel_id(store);
    await answer("secret.get", null);
    await done;
    expect(last("secret.set").args).toEqual({ key: TUNNEL_ID_KEY, value: ID });
    expect(store.getState().vpnId).toBe(ID);
    expect(JSON.parse(localStorage.getItem("kiv-privacy")!)).toEqual({ state: { adblock: false, vpn: true }, version: 0 });
  });

  test("without a protected store (refused, or never answering) the id lives in memory, reported once", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const refused = create_privacy_store();
    const first = load_tunnel_id(refused);
    await answer("secret.get", "secret service unavailable", true);
    await first;
    const silent = create_privacy_store();
    const second = load_tunnel_id(silent);
    await vi.advanceTimersByTimeAsync(TUNNEL_ID_READ_TIMEOUT_MS);
    await second;
    for (const store of [refused, silent]) expect(store.getState().vpnId).toHaveLength(36);
    expect(pending("secret.set")).toHaveLength(0);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toMatch(/^\[Kiv\] /);
    expect(localStorage.getItem("kiv-privacy") ?? "").not.toMatch(/[0-9a-f]{8}-/);
  });
});
