import { describe, expect, test } from "vitest";
import { TUNNEL_POPUP_HEIGHT, tunnel_popup_height } from "../popups/tunnel_popup";
import { start_fault, tunnel_fault_text } from "./tunnel_fault";

describe("tunnel faults", () => {
  test.each([
    [
      "xray binary not found in /usr/local/lib/kiv/resources/",
      "Xray is not installed: put the xray program in /usr/local/lib/kiv/resources/",
      "Xray не установлен: положи программу xray в /usr/local/lib/kiv/resources/",
    ],
    ["xray binary not found", "Xray is not installed", "Xray не установлен"],
    [
      "xray binary refused: /opt/resources belongs to another user",
      "The xray program was refused: /opt/resources belongs to another user",
      "Программа xray отклонена: /opt/resources belongs to another user",
    ],
    [
      "port 10808 is in use by another program",
      "The tunnel didn't start: port 10808 is in use by another program",
      "Туннель не запустился: port 10808 is in use by another program",
    ],
  ])("%s reads, in English and Russian, as the interface's sentence and then the reason", (error, en, ru) => {
    const fault = start_fault(error);
    expect(tunnel_fault_text(fault, false)).toBe(en);
    expect(tunnel_fault_text(fault, true)).toBe(ru);
  });

  test("the pop-up grows with its note, and only then", () => {
    expect(tunnel_popup_height(false, false)).toBe(TUNNEL_POPUP_HEIGHT);
    expect(tunnel_popup_height(true, true)).toBe(TUNNEL_POPUP_HEIGHT);
    const short = tunnel_popup_height(false, false, false, start_fault("xray binary not found in /k/resources/"));
    const long = tunnel_popup_height(false, false, false, start_fault(`xray binary not found in /${"deep/".repeat(20)}resources/`));
    expect(short).toBeGreaterThan(TUNNEL_POPUP_HEIGHT);
    expect(long).toBeGreaterThan(short);
  });
});
