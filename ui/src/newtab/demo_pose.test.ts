import { describe, expect, test } from "vitest";
import { DEMO_BARS, DEMO_BUILT_S, DEMO_REST, demo_pose } from "./demo_pose";
import { loop, pose_style, tween } from "./paced_clock";

describe("the demo card's poses", () => {
  test("it starts empty: rows out of sight, bars without width, no pill, no glow", () => {
    const p = demo_pose(0);
    expect(p.folders.every((f) => f.opacity === 0 && f.x === -8)).toBe(true);
    expect(p.tabs.every((f) => f.opacity === 0 && f.x === -6)).toBe(true);
    expect(p.bars.map((b) => b.scaleX)).toEqual(DEMO_BARS.map(() => 0));
    expect(p.pill).toEqual({ opacity: 0, y: 6, scale: 0.95 });
    expect(p.glow.opacity).toBe(0);
    expect(p.marker.rotate).toBe(0);
  });

  test("built, everything stands where the card shows it at rest; only the arrow and glow move on", () => {
    const built = demo_pose(DEMO_BUILT_S);
    const rest = { ...DEMO_REST };
    expect({ ...built, glow: rest.glow, arrow: rest.arrow }).toEqual(rest);
    expect(rest.folders.map((f) => f.opacity)).toEqual([0.75, 0.75, 0.75]);
    expect(rest.tabs.map((f) => f.opacity)).toEqual([1, 0.55, 0.55]);
    expect(rest.bars.every((b) => b.scaleX === 1)).toBe(true);
    expect(rest.marker.rotate).toBe(90);
    expect(rest.arrow.x).toBe(0);
    expect(demo_pose(4.5).glow.opacity).toBeCloseTo(0.18);
  });

  test("rows arrive in order, each after the one above", () => {
    const at = 0.5;
    const [a, b, c] = demo_pose(at).folders.map((f) => f.opacity ?? 0);
    expect(a).toBeGreaterThan(b);
    expect(b).toBeGreaterThan(c);
  });
});

describe("motion helpers", () => {
  test.each([
    [0, 0],
    [0.35, 1.5],
    [0.7, 3],
    [1.4, 0],
    [2.1, 3],
  ])("a loop of 0, 3, 0 over 1.4 s at %s s is %s", (t, v) => {
    expect(loop(t, 1.4, [0, 3, 0])).toBeCloseTo(v);
  });

  test("a tween holds its ends before and after its time", () => {
    expect(tween(0.5, 1, 1, 10, 20)).toBe(10);
    expect(tween(3, 1, 1, 10, 20)).toBe(20);
    expect(tween(1.5, 1, 1, 10, 20)).toBeGreaterThan(10);
  });

  test.each([
    [{ x: 1.234, y: -2 }, "translate(1.23px, -2px)", ""],
    [{ scaleX: 0.5 }, "scaleX(0.5)", ""],
    [{ y: 6, scale: 0.95, opacity: 0 }, "translate(0px, 6px) scale(0.95)", "0"],
    [{ opacity: 0.35 }, "none", "0.35"],
  ])("pose %j is written as %s", (pose, transform, opacity) => {
    expect(pose_style(pose)).toEqual({ transform, opacity });
  });
});
