import { easeInOut, easeOut } from "framer-motion";
import { useEffect, useLayoutEffect, useRef } from "react";

// A scene's own time, which moves on only while `running`: stopped, the scene stands where it was
// and carries on from there. `frame` draws the scene at its time in milliseconds and answers the
// step to its next drawing (null: the scene has nothing more to draw). Every drawing is a repaint
// of the whole window on the CPU, whatever its size, so each scene asks for as few as its motion
// needs, and drawings fall on multiples of their step in the scene's own time: scenes started
// together, or a whole number of steps apart, whose steps divide one another draw in the same
// frames, and stay so across a pause, as all of them stop and go on together.
export function usePacedClock(running: boolean, frame: (ms: number) => number | null) {
  const draw = useRef(frame);
  useLayoutEffect(() => {
    draw.current = frame;
  });
  const elapsed = useRef(0);
  useEffect(() => {
    if (!running) return;
    let last = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tick = () => {
      const now = Date.now();
      elapsed.current += now - last;
      last = now;
      const step = draw.current(elapsed.current);
      timer = step === null ? undefined : setTimeout(tick, step - (elapsed.current % step));
    };
    tick();
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      elapsed.current += Date.now() - last;
    };
  }, [running]);
}

// Writes a layer's transform and opacity only when they change: an unchanged value costs nothing.
export interface Pose {
  x?: number;
  y?: number;
  scale?: number;
  scaleX?: number;
  rotate?: number;
  opacity?: number;
}

const r2 = (v: number) => Math.round(v * 100) / 100;

export function pose_style(p: Pose): { transform: string; opacity: string } {
  const parts: string[] = [];
  if (p.x !== undefined || p.y !== undefined) parts.push(`translate(${r2(p.x ?? 0)}px, ${r2(p.y ?? 0)}px)`);
  if (p.scale !== undefined) parts.push(`scale(${r2(p.scale)})`);
  if (p.scaleX !== undefined) parts.push(`scaleX(${Math.round(p.scaleX * 1000) / 1000})`);
  if (p.rotate !== undefined) parts.push(`rotate(${r2(p.rotate)}deg)`);
  return { transform: parts.join(" ") || "none", opacity: p.opacity === undefined ? "" : String(Math.round(p.opacity * 1000) / 1000) };
}

const written = new WeakMap<HTMLElement, { transform: string; opacity: string }>();

export function put_pose(el: HTMLElement | null, p: Pose) {
  if (!el) return;
  const next = pose_style(p);
  const last = written.get(el);
  if (last?.transform !== next.transform) el.style.transform = next.transform;
  if (next.opacity !== "" && last?.opacity !== next.opacity) el.style.opacity = next.opacity;
  written.set(el, next);
}

// From `from` to `to` over `duration` seconds starting at `delay`.
export function tween(t: number, delay: number, duration: number, from: number, to: number, ease: (p: number) => number = easeOut) {
  const p = Math.min(1, Math.max(0, (t - delay) / duration));
  return from + (to - from) * ease(p);
}

// Evenly spaced keyframes over `duration` seconds, repeated for ever, each step eased.
export function loop(t: number, duration: number, frames: readonly number[], ease: (p: number) => number = easeInOut) {
  const steps = frames.length - 1;
  const at = ((t % duration) + duration) % duration;
  const pos = (at / duration) * steps;
  const i = Math.min(steps - 1, Math.floor(pos));
  return frames[i] + (frames[i + 1] - frames[i]) * ease(pos - i);
}
