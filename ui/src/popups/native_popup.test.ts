import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { native_popup, popup_position } from "./native_popup";
import { escape_html, popup_shell, popup_theme } from "./popup_shell";
import { tunnel_popup } from "./tunnel_popup";

let fake: ReturnType<typeof install_fake_ipc>;
beforeEach(() => {
  fake = install_fake_ipc(() => null);
});
afterEach(() => fake.uninstall());

describe("placement", () => {
  test.each([
    // right edge, bottom, width, window width → x, y
    [1000, 40, 340, 1280, 660, 46],
    [1278, 40, 340, 1280, 932, 46],
    [200, 48, 340, 1280, 8, 54],
    [300, 48, 340, 300, 8, 54],
  ])("right %i, bottom %i, width %i in a window %i wide: (%i, %i)", (right, bottom, width, win, x, y) => {
    expect(popup_position({ right, bottom }, width, win)).toEqual({ x, y });
  });
});

describe("native_popup", () => {
  test("sends the page at the placed rectangle; actions go to the latest open's handler only", async () => {
    window.innerWidth = 1280;
    const first = vi.fn();
    const second = vi.fn();
    native_popup.open({ right: 1000, bottom: 40 }, 340, 190, "<p>a</p>", first);
    await flush();
    expect(fake.calls.at(-1)).toMatchObject({
      cmd: "ui_popup_open",
      args: { html: "<p>a</p>", x: 660, y: 46, width: 340, height: 190 },
    });
    native_popup.open({ right: 1000, bottom: 40 }, 272, 172, "<p>b</p>", second);
    await flush();
    expect(fake.listeners("kiv-ui")).toBe(1);
    fake.fire("kiv-ui", { action: "open:1234" });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith("open:1234");

    native_popup.close();
    expect(fake.calls.at(-1)?.cmd).toBe("ui_popup_close");
    fake.fire("kiv-ui", { action: "close" });
    expect(second).toHaveBeenCalledTimes(1);
  });
});

describe("pop-up pages", () => {
  test.each([
    ["a<b>&c", "a&lt;b&gt;&amp;c"],
    ['say "hi"', "say &quot;hi&quot;"],
    ["it's", "it&#39;s"],
    ["plain", "plain"],
  ])("escapes %s", (raw, escaped) => {
    expect(escape_html(raw)).toBe(escaped);
  });

  test("a whole page whose script reports close 60 ms after losing focus", () => {
    const page = popup_shell("<b>x</b>");
    expect(page.startsWith("<!doctype html>")).toBe(true);
    expect(page).toContain('<meta charset="utf-8">');
    expect(page).toContain('<div class="card"><b>x</b></div><script>');
    expect(page).toMatch(/blur.*setTimeout\(function\(\)\{location\.href='kiv-ui:\/\/close'\},60\)/);
  });

  test("the live theme goes in, and a value that could leave its style rule takes the fallback", () => {
    document.documentElement.style.setProperty("--accent", " #ff0000 ");
    document.documentElement.style.setProperty("--text", "red}</style><script>alert(1)</script>");
    const t = popup_theme();
    expect(t.accent).toBe("#ff0000");
    expect(t.text).toBe("#ece6d6");
    expect(t.bg).toBe("rgba(20,18,16,.9)");
    document.documentElement.removeAttribute("style");
  });

  test.each([
    [false, false, false, "Turn on", "translateX(0)"],
    [true, true, false, "Connecting…", "translateX(28px)"],
    [true, false, false, "Protected", "translateX(28px)"],
    [true, false, true, "Защита включена", "translateX(28px)"],
    [false, false, true, "Включить защиту", "translateX(0)"],
  ])("tunnel page vpn=%s busy=%s ru=%s shows %s", (vpn, busy, ru, status, knob) => {
    const page = tunnel_popup(vpn, busy, ru);
    expect(page).toContain(`>${status}</span>`);
    expect(page).toContain(`transform:${knob}`);
    expect(page).toContain('href="kiv-ui://vpn"');
  });

  test.each([
    [false, "Keyring locked: unlock it, then turn on again"],
    [true, "Связка ключей заблокирована — разблокируйте и включите снова"],
  ])("tunnel page after a locked keyring, ru=%s: the switch is off and the note says why", (ru, note) => {
    const page = tunnel_popup(false, false, ru, true);
    expect(page).toContain(`>${ru ? "Включить защиту" : "Turn on"}</span>`);
    expect(page).toContain(`<span>${note}</span>`);
    expect(tunnel_popup(true, true, ru, false)).not.toContain(note);
  });
});
