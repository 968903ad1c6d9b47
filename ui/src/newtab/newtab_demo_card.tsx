import { useReducedMotionConfig } from "framer-motion";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { useWindowAwake } from "../shared/window_awake";
import { DEMO_REPLAY_MS } from "./newtab_content";
import {
  DEMO_BARS,
  DEMO_BUILT_S,
  DEMO_FOLDERS,
  DEMO_REST,
  DEMO_TABS,
  demo_pose,
  type DemoPose,
} from "./demo_pose";
import { put_pose, usePacedClock, type Pose } from "./paced_clock";

// While the card builds, a drawing every BUILD_FRAME_MS; once built only the arrow's nudge (out for
// one step, home the next) and the glow's breath are left. Each drawing costs the window a repaint,
// so a replay asks for six: the card comes together in three steps, the rows, then the bars, then
// the button, which a card that plays again every few seconds can afford to show.
export const BUILD_FRAME_MS = 1500;
export const BUILT_FRAME_MS = 1500;

// The card is keyed on a counter, so each replay builds it afresh from its first pose. Replays
// count the time the window was watched: a minimised or unfocused window neither replays nor
// moves the card, and carries on where it stood.
export function NewtabDemoCard() {
  const still = useReducedMotionConfig() === true;
  const awake = useWindowAwake();
  const running = awake && !still;
  const [round, setRound] = useState(0);
  const left = useRef(DEMO_REPLAY_MS);
  useEffect(() => {
    if (!running) return;
    let since = Date.now();
    let every: ReturnType<typeof setInterval> | undefined;
    const replay = () => {
      since = Date.now();
      left.current = DEMO_REPLAY_MS;
      setRound((r) => r + 1);
    };
    const next = setTimeout(() => {
      replay();
      every = setInterval(replay, DEMO_REPLAY_MS);
    }, left.current);
    return () => {
      clearTimeout(next);
      clearInterval(every);
      left.current = Math.max(0, left.current - (Date.now() - since));
    };
  }, [running]);
  return <DemoScene key={round} round={round} running={running} still={still} />;
}

type Layers = Record<string, HTMLElement | null>;

// The glow's strength is in its colour, not in its layer's opacity: a layer below full opacity is
// painted apart and blended, over the whole card, with every drawing of the card. At nothing it is
// not painted at all.
export function card_glow(opacity: number): string {
  const percent = Math.round(opacity * 1000) / 10;
  if (percent <= 0) return "none";
  return `radial-gradient(ellipse at 30% 30%, color-mix(in srgb, var(--accent) ${percent}%, transparent), transparent 60%)`;
}

function put_glow(el: HTMLElement | null, p: Pose) {
  const fill = card_glow(p.opacity ?? 0);
  if (el && el.dataset.fill !== fill) {
    el.dataset.fill = fill;
    el.style.backgroundImage = fill;
  }
}

function draw(layers: Layers, p: DemoPose) {
  put_glow(layers.glow, p.glow);
  put_pose(layers.marker, p.marker);
  put_pose(layers.pill, p.pill);
  put_pose(layers.arrow, p.arrow);
  p.folders.forEach((f, i) => put_pose(layers[`folder${i}`], f));
  p.tabs.forEach((f, i) => put_pose(layers[`tab${i}`], f));
  p.bars.forEach((f, i) => put_pose(layers[`bar${i}`], f));
}

function DemoScene({ round, running, still }: { round: number; running: boolean; still: boolean }) {
  const layers = useRef<Layers>({});
  const layer = useCallback((name: string) => (el: HTMLElement | null) => {
    layers.current[name] = el;
  }, []);
  const frame = (ms: number) => {
    const t = ms / 1000;
    draw(layers.current, demo_pose(t));
    return t < DEMO_BUILT_S ? BUILD_FRAME_MS : BUILT_FRAME_MS;
  };
  // The first pose is in place before the card is first painted.
  useLayoutEffect(() => {
    draw(layers.current, still ? DEMO_REST : demo_pose(0));
  }, [still]);
  usePacedClock(running, frame);

  const bar = (i: number, style: CSSProperties) => (
    <div
      ref={layer(`bar${i}`)}
      className="rounded"
      style={{ width: DEMO_BARS[i].width, transformOrigin: "left center", ...style }}
    />
  );
  return (
    <div
      data-testid="newtab-demo-card"
      data-round={round}
      className="relative flex overflow-hidden rounded-xl"
      style={{
        height: 240,
        border: "1px solid var(--border)",
        background: "var(--surface)",
        backdropFilter: "blur(24px)",
        WebkitBackdropFilter: "blur(24px)",
      }}
    >
      <div ref={layer("glow")} className="pointer-events-none absolute inset-0" />
      <div className="relative shrink-0" style={{ width: 130, padding: "0.75rem", borderRight: "1px solid var(--border)" }}>
        <div className="uppercase" style={{ fontSize: 8, letterSpacing: "0.16em", color: "var(--text-dim)" }}>
          Space
        </div>
        {DEMO_FOLDERS.map((name, i) => (
          <div
            key={name}
            ref={layer(`folder${i}`)}
            className="mt-1 flex items-center gap-1"
            style={{ fontSize: 10, color: "var(--text)" }}
          >
            <span ref={i === 0 ? layer("marker") : undefined} className="inline-block">
              ›
            </span>
            {name}
          </div>
        ))}
        <div className="mt-1 pl-2">
          {DEMO_TABS.map((t, i) => (
            <div
              key={t.name}
              ref={layer(`tab${i}`)}
              className="mt-0.5 flex min-w-0 items-center gap-1 overflow-hidden whitespace-nowrap"
              style={{
                fontSize: 9.5,
                borderRadius: 4,
                padding: "2px 6px",
                color: "var(--text)",
                background: i === 0 ? "var(--surface-active)" : "transparent",
              }}
            >
              <span>{t.name}</span>
              <span className="truncate" style={{ color: "var(--text-dim)" }}>
                {t.domain}
              </span>
            </div>
          ))}
        </div>
      </div>
      <div className="relative flex min-w-0 flex-1 flex-col" style={{ padding: "1rem" }}>
        <div className="flex items-center gap-1.5">
          <span className="shrink-0 rounded-full" style={{ width: "0.75rem", height: "0.75rem", background: "var(--surface-hover)" }} />
          <span className="shrink-0 rounded-full" style={{ width: "0.75rem", height: "0.75rem", background: "var(--surface-hover)" }} />
          <div className="min-w-0 flex-1">{bar(0, { height: "0.75rem", background: "var(--surface)", borderRadius: 9999 })}</div>
        </div>
        {bar(1, { marginTop: "0.75rem", height: "1.25rem", background: "color-mix(in srgb, var(--text) 88%, transparent)" })}
        {[2, 3, 4, 5].map((i) => (
          <div key={i} className="mt-2">
            {bar(i, { height: "0.625rem", background: "color-mix(in srgb, var(--text) 30%, transparent)" })}
          </div>
        ))}
        <div
          ref={layer("pill")}
          className="absolute flex items-center gap-1 rounded-full px-3"
          style={{
            right: "1rem",
            bottom: "1rem",
            height: "1.75rem",
            fontSize: 10,
            fontWeight: 500,
            background: "var(--accent)",
            color: "var(--btn-fg)",
          }}
        >
          Continue
          <span ref={layer("arrow")} className="inline-block">
            →
          </span>
        </div>
      </div>
    </div>
  );
}
