import { cubicBezier } from "framer-motion";
import { loop, tween, type Pose } from "./paced_clock";

// The demo card's whole animation as a function of its time: where every moving part stands t
// seconds after the card was built. Only transforms and opacities change; bars grow by scaling
// from their left edge to their width.
export const GROW = cubicBezier(0.16, 1, 0.3, 1);

export const DEMO_FOLDERS = ["Work", "Reading", "Side"] as const;
export const DEMO_TABS = [
  { name: "docs", domain: "docs.example.com" },
  { name: "tickets", domain: "tickets.example.com" },
  { name: "chat", domain: "chat.example.com" },
] as const;
// Bars: the address bar, the heading and four text lines (width, grow time, start).
export const DEMO_BARS = [
  { width: "100%", duration: 0.6, delay: 1.6 },
  { width: "70%", duration: 0.9, delay: 2 },
  { width: "92%", duration: 0.7, delay: 2.4 },
  { width: "78%", duration: 0.7, delay: 2.55 },
  { width: "85%", duration: 0.7, delay: 2.7 },
  { width: "60%", duration: 0.7, delay: 2.85 },
] as const;
// Nothing but the arrow's nudge and the glow's breath moves after this.
export const DEMO_BUILT_S = 3.8;
export const DEMO_ROUND_S = 9;
// The arrow stands out 3px for this long, then home as long, again and again.
export const ARROW_HALF_S = 1.5;

export interface DemoPose {
  glow: Pose;
  folders: Pose[];
  marker: Pose;
  tabs: Pose[];
  bars: Pose[];
  pill: Pose;
  arrow: Pose;
}

export function demo_pose(t: number): DemoPose {
  return {
    glow: { opacity: loop(Math.min(t, DEMO_ROUND_S - 1e-6), DEMO_ROUND_S, [0, 0.18, 0]) },
    folders: DEMO_FOLDERS.map((_, i) => {
      const start = 0.3 + 0.12 * i;
      return { x: tween(t, start, 0.4, -8, 0), opacity: tween(t, start, 0.4, 0, 0.75) };
    }),
    marker: { rotate: tween(t, 1, 0.3, 0, 90) },
    tabs: DEMO_TABS.map((_, i) => {
      const start = 1.3 + 0.12 * i;
      return { x: tween(t, start, 0.35, -6, 0), opacity: tween(t, start, 0.35, 0, i === 0 ? 1 : 0.55) };
    }),
    bars: DEMO_BARS.map((b) => ({ scaleX: tween(t, b.delay, b.duration, 0, 1, GROW) })),
    pill: {
      opacity: tween(t, 3.3, 0.5, 0, 1),
      y: tween(t, 3.3, 0.5, 6, 0),
      scale: tween(t, 3.3, 0.5, 0.95, 1),
    },
    arrow: { x: t < DEMO_BUILT_S || Math.floor(t / ARROW_HALF_S) % 2 === 0 ? 0 : 3 },
  };
}

// The card at rest: built, its glow out, its arrow home.
export const DEMO_REST: DemoPose = { ...demo_pose(DEMO_ROUND_S), glow: { opacity: 0 }, arrow: { x: 0 } };
