import { cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc, type PendingCall } from "../test/fake_ipc";
import { tunnel_popup, tunnel_status } from "../popups/tunnel_popup";
import { tabs_use_tunnel } from "../content/page_switches";
import { tunnel_action } from "../popups/tunnel_button";
import { create_privacy_store, privacy_store } from "./privacy_store";
import { run_tunnel, TUNNEL_ID_KEY, usePrivacySync } from "./privacy_sync";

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
  privacy_store.setState({ adblock: true, vpn: false, vpnBusy: false, vpnId: ID, vpnFault: null, vpnHold: false });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("tunnel synchronisation", () => {
  test("on: Connecting… until 1200 ms after vpn_start answered, then Protected, and tabs take the tunnel only then", async () => {
    // Every state any reader could see, from the flip on.
    const seen: string[] = [];
    const proxy: boolean[] = [];
    const unsubscribe = privacy_store.subscribe((s) => {
      const now = tunnel_status(s.vpn, s.vpnBusy, false);
      if (seen.at(-1) !== now) seen.push(now);
      if (proxy.at(-1) !== (s.vpn && !s.vpnBusy)) proxy.push(s.vpn && !s.vpnBusy);
    });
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
    unsubscribe();
    expect(seen).toEqual(["Turn on", "Connecting…", "Protected"]);
    expect(proxy).toEqual([false, true]);
  });

  test("a failed start turns the switch off and says so", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    privacy_store.getState().setVpn(true);
    run_tunnel(true, ID);
    last("vpn_start").reject("xray binary not found in /opt/kiv/resources/");
    await vi.advanceTimersByTimeAsync(0);
    expect(error).toHaveBeenCalledWith("[Kiv] vpn start failed", "xray binary not found in /opt/kiv/resources/");
    expect(privacy_store.getState()).toMatchObject({
      vpn: false,
      vpnBusy: false,
      vpnFault: { kind: "missing", folder: "/opt/kiv/resources/" },
    });
    expect(status()).toBe("Turn on");
    const s = privacy_store.getState();
    expect(tunnel_popup(s.vpn, s.vpnBusy, false, false, s.vpnFault)).toContain(
      "Xray is not installed: put the xray program in /opt/kiv/resources/",
    );
    // The next flip starts afresh: the reason goes with it.
    privacy_store.getState().setVpn(true);
    expect(privacy_store.getState().vpnFault).toBeNull();
  });

  // Every state from the moment the tunnel ended, as the page web views see it.
  const held = () => {
    const seen: boolean[] = [tabs_use_tunnel(privacy_store.getState())];
    const unsubscribe = privacy_store.subscribe((s) => {
      if (seen.at(-1) !== tabs_use_tunnel(s)) seen.push(tabs_use_tunnel(s));
    });
    return { seen, unsubscribe };
  };
  const running = async (rerender: () => void) => {
    privacy_store.getState().setVpn(true);
    rerender();
    last("vpn_start").resolve(null);
    await vi.advanceTimersByTimeAsync(1200);
    expect(status()).toBe("Protected");
  };

  test("a tunnel that ends by itself turns the switch off and says so; tabs stay on its port until the next flip has started it", async () => {
    const { rerender } = renderHook(() => usePrivacySync());
    await running(rerender);
    const proxy = held();
    fake.fire("kiv-vpn-ended", { reason: "xray exited with exit status 137" });
    rerender();
    expect(privacy_store.getState()).toMatchObject({ vpn: false, vpnBusy: false, vpnHold: true });
    expect(status()).toBe("Turn on");
    const s = privacy_store.getState();
    for (const [ru, text] of [
      [false, "The tunnel stopped: xray exited with exit status 137. Sites stay blocked until you switch it again"],
      [true, "Туннель остановился: xray exited with exit status 137. Сайты не откроются, пока ты снова не переключишь его"],
    ] as const) {
      expect(tunnel_popup(s.vpn, s.vpnBusy, ru, false, s.vpnFault)).toContain(`>${text}</span>`);
    }
    // The slot is empty already; the stop that follows the switch is harmless.
    expect(last("vpn_stop")).toBeDefined();

    tunnel_action("vpn");
    rerender();
    expect(status()).toBe("Connecting…");
    last("vpn_start").resolve(null);
    await vi.advanceTimersByTimeAsync(1200);
    expect(privacy_store.getState()).toMatchObject({ vpn: true, vpnBusy: false, vpnHold: false, vpnFault: null });
    proxy.unsubscribe();
    expect(proxy.seen).toEqual([true]);
  });

  test("after a tunnel ended, a flip whose start fails lets the tabs go direct, and a flip off does at once", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { rerender } = renderHook(() => usePrivacySync());
    await running(rerender);
    const proxy = held();
    fake.fire("kiv-vpn-ended", { reason: "xray exited with exit status 1" });
    rerender();
    tunnel_action("vpn");
    rerender();
    expect(tabs_use_tunnel(privacy_store.getState())).toBe(true);
    last("vpn_start").reject("xray binary refused: /opt/kiv/resources can be changed by other users");
    await vi.advanceTimersByTimeAsync(0);
    expect(privacy_store.getState()).toMatchObject({ vpn: false, vpnHold: false });
    expect(tunnel_popup(false, false, true, false, privacy_store.getState().vpnFault)).toContain(
      "Программа xray отклонена: /opt/kiv/resources can be changed by other users",
    );

    await running(rerender);
    fake.fire("kiv-vpn-ended", { reason: "xray exited with exit status 1" });
    rerender();
    expect(tabs_use_tunnel(privacy_store.getState())).toBe(true);
    tunnel_action("vpn");
    tunnel_action("vpn");
    rerender();
    expect(privacy_store.getState()).toMatchObject({ vpn: false, vpnHold: false, vpnFault: null });
    proxy.unsubscribe();
    expect(proxy.seen).toEqual([true, false, true, false]);
  });

  test("news of an ended tunnel while the switch is off changes nothing", () => {
    renderHook(() => usePrivacySync());
    fake.fire("kiv-vpn-ended", { reason: "xray exited with exit status 1" });
    expect(privacy_store.getState()).toMatchObject({ vpn: false, vpnHold: false, vpnFault: null });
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
  // A store as a fresh start makes it, with the tunnel switch on or off in its record.
  const fresh = (vpn: boolean | null = null) => {
    if (vpn !== null) localStorage.setItem("kiv-privacy", JSON.stringify({ state: { adblock: true, vpn }, version: 0 }));
    return create_privacy_store();
  };
  const flip_on = (store: ReturnType<typeof create_privacy_store>) => {
    store.getState().setVpn(true);
    return run_tunnel(true, store.getState().vpnId, store);
  };

  test("nothing is read or written at start; the first switch-on makes one and keeps it in the protected store only", async () => {
    const store = fresh();
    run_tunnel(false, store.getState().vpnId, store);
    await vi.advanceTimersByTimeAsync(0);
    expect(pending("secret.get")).toHaveLength(0);
    expect(pending("secret.set")).toHaveLength(0);

    flip_on(store);
    await answer("secret.get", null);
    const set = last("secret.set");
    expect(set.args?.key).toBe(TUNNEL_ID_KEY);
    expect(String(set.args?.value)).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    // The tunnel need not wait for the write.
    expect(store.getState().vpnId).toBe(set.args?.value);
    set.resolve(null);
    expect(localStorage.getItem("kiv-privacy")).not.toContain(String(set.args?.value));
  });

  test("a later switch-on reads it back and writes nothing", async () => {
    const store = fresh();
    flip_on(store);
    await answer("secret.get", ID);
    expect(store.getState().vpnId).toBe(ID);
    expect(pending("secret.set")).toHaveLength(0);
  });

  test.each([
    ["locked", "the keyring is locked"],
    ["silent", "the keyring did not answer in 20 s"],
    ["refusing", "the keyring refused: Cancelled"],
  ])("a %s keyring keeps its id: the switch goes off and says so, and the next switch-on reads again", async (_kind, error) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = fresh(true);
    expect(store.getState()).toMatchObject({ vpn: true, vpnBusy: true });
    run_tunnel(true, "", store);
    await answer("secret.get", error, true);
    expect(store.getState()).toMatchObject({ vpn: false, vpnBusy: false, keyringLocked: true, vpnId: "" });
    expect(tunnel_status(false, false, false)).toBe("Turn on");
    expect(pending("secret.set")).toHaveLength(0);
    expect(pending("vpn_start")).toHaveLength(0);

    flip_on(store);
    expect(store.getState().keyringLocked).toBe(false);
    expect(pending("secret.get")).toHaveLength(2);
    await answer("secret.get", ID);
    expect(store.getState().vpnId).toBe(ID);
    run_tunnel(true, ID, store);
    expect(last("vpn_start").args).toEqual({ uuid: ID });
    expect(pending("secret.set")).toHaveLength(0);
  });

  test("switching off while the id is read: a keyring that then refuses leaves the switch alone", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = fresh();
    const cancel = flip_on(store);
    store.getState().setVpn(false);
    cancel();
    await answer("secret.get", "the keyring is locked", true);
    expect(store.getState()).toMatchObject({ vpn: false, keyringLocked: false });
  });

  test("an id stored in clear stays in the record until the protected store has it", async () => {
    localStorage.setItem("kiv-privacy", JSON.stringify({ state: { adblock: false, vpn: false, vpnId: ID }, version: 0 }));
    const store = create_privacy_store();
    expect(store.getState()).toMatchObject({ adblock: false, vpn: false, vpnId: "" });
    // Any write before the move keeps it.
    store.getState().setAdblock(true);
    expect(JSON.parse(localStorage.getItem("kiv-privacy")!).state.vpnId).toBe(ID);
    flip_on(store);
    await answer("secret.get", null);
    expect(last("secret.set").args).toEqual({ key: TUNNEL_ID_KEY, value: ID });
    expect(store.getState().vpnId).toBe(ID);
    expect(JSON.parse(localStorage.getItem("kiv-privacy")!).state.vpnId).toBe(ID);
    last("secret.set").resolve(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(JSON.parse(localStorage.getItem("kiv-privacy")!)).toEqual({ state: { adblock: true, vpn: true }, version: 0 });
  });

  test("without a protected store the id lives in memory for the run, reported once", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = fresh();
    flip_on(store);
    await answer("secret.get", "protected store unavailable: The name org.freedesktop.secrets was not provided", true);
    expect(store.getState().vpnId).toHaveLength(36);
    run_tunnel(true, store.getState().vpnId, store);
    expect(last("vpn_start").args).toEqual({ uuid: store.getState().vpnId });
    const other = fresh();
    flip_on(other);
    await answer("secret.get", "protected store unavailable: no bus", true);
    expect(other.getState().vpnId).toHaveLength(36);
    expect(pending("secret.set")).toHaveLength(0);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toMatch(/^\[Kiv\] /);
    expect(localStorage.getItem("kiv-privacy") ?? "").not.toMatch(/[0-9a-f]{8}-/);
  });
});
