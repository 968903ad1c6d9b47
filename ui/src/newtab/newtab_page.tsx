import { motion, useReducedMotionConfig, type HTMLMotionProps } from "framer-motion";
import { Image, Palette, Trash2 } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { useWindowAwake } from "../shared/window_awake";
import { SETTINGS_URL, tab_store } from "../tabs/tab_store";
import { useUiText } from "../texts/ui_text";
import { useWallpaperPicker } from "./wallpaper_picker";
import { BUILD_FRAME_MS, BUILT_FRAME_MS, NewtabDemoCard } from "./newtab_demo_card";
import { newtab_changelog, newtab_features, newtab_glows } from "./newtab_content";
import { loop, put_pose, tween, usePacedClock, type Pose } from "./paced_clock";
import { keys_coming } from "./recent_keys";

const EASE = [0.16, 1, 0.3, 1] as const;

type Look = "primary" | "secondary" | "quiet";
const LOOKS: Record<Look, CSSProperties> = {
  primary: {
    background: "var(--btn-bg)",
    color: "var(--btn-fg)",
    fontWeight: 500,
    padding: "0 1.25rem",
  },
  secondary: {
    background: "var(--surface)",
    border: "1px solid var(--border)",
    color: "var(--text)",
    fontWeight: 500,
    padding: "0 1.25rem",
    backdropFilter: "blur(12px)",
    WebkitBackdropFilter: "blur(12px)",
  },
  quiet: { background: "transparent", color: "var(--text)", opacity: 0.6, padding: "0 1rem" },
};

function PageButton({ look, icon, children, ...rest }: { look: Look; icon: ReactNode; children: ReactNode } & Omit<HTMLMotionProps<"button">, "children">) {
  return (
    <motion.button
      type="button"
      className={`flex cursor-pointer items-center gap-2 rounded-full${look === "primary" ? " shadow-md" : ""}`}
      style={{ height: "2.5rem", fontSize: 13, ...LOOKS[look] }}
      whileHover={{ y: -1 }}
      whileTap={{ scale: 0.97 }}
      {...rest}
    >
      {icon}
      {children}
    </motion.button>
  );
}

function SectionLabel({ children }: { children: ReactNode }) {
  return (
    <div className="uppercase" style={{ fontSize: 10.5, letterSpacing: "0.22em", color: "var(--text-dim)", marginBottom: "1.25rem" }}>
      {children}
    </div>
  );
}

// A glow is a disc of the accent blurred by GLOW_BLUR_PX, drifting a few pixels a second. The blur
// is drawn into its gradient, which paints once per position: a blurred layer would be blurred
// again, on the CPU, for every position it takes. A disc whose colour falls from its centre to its
// edge, blurred, is close to a Gaussian bell of the same volume, which the gradient samples. The
// glows fade in and move together: a drawing every FADE_STEP_MS while they fade in, then every
// DRIFT_STEP_MS, when a step is a few pixels, which a glow without an edge hides. The glows lie
// far apart, and the engine repaints the rectangle around all that changed in a drawing, which for
// the three is most of the page: they take every other one of the demo card's steps, which then
// repaint the card alone. The glows start with the card, and the card plays again after a whole
// number of their steps, so the two share their repaints.
const GLOW_BLUR_PX = 60;
const GLOW_SPREAD = 2;
const GLOW_OPACITY = 0.35;
const FADE_S = 1.5;
const FADE_STEP_MS = BUILD_FRAME_MS;
const DRIFT_STEP_MS = 2 * BUILT_FRAME_MS;
const FADED_IN_S = Math.max(...newtab_glows.map((g) => g.delay)) + FADE_S;

function glow_bell(size: number) {
  // The disc's colour reaches nothing at 70 % of the way to its box's corner: about its edge.
  const edge = 0.7 * Math.SQRT1_2 * size;
  const width2 = 2 * GLOW_BLUR_PX ** 2 + (edge * edge) / 3;
  return { width2, peak: (edge * edge) / (3 * width2) };
}

// How far from its centre a glow is drawn: within GLOW_SPREAD halves of its size, and no further
// than where its colour falls under half a step of the screen's alpha, past which nothing shows.
// Every drawing that touches a glow paints all of its layer again, on the CPU.
export function glow_reach(size: number): number {
  const { width2, peak } = glow_bell(size);
  const fade = Math.sqrt(width2 * Math.log(GLOW_OPACITY * peak * 510));
  return Math.min((size * GLOW_SPREAD) / 2, Math.ceil(fade));
}

export function glow_fill(size: number): string {
  const { width2, peak } = glow_bell(size);
  const reach = glow_reach(size);
  const stops = [0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.5]
    .map((k) => k * Math.sqrt(width2))
    .filter((d) => d < reach)
    .map((d) => {
      const alpha = Math.round(1000 * GLOW_OPACITY * peak * Math.exp(-(d * d) / width2)) / 10;
      return `color-mix(in srgb, var(--accent) ${alpha}%, transparent) ${Math.round(d)}px`;
    });
  return `radial-gradient(circle closest-side, ${stops.join(", ")}, transparent ${reach}px)`;
}

// Where glow i stands `seconds` into the page's life: its drift in whole pixels and its fade.
export function glow_pose(seconds: number, i: number): Pose {
  return {
    x: Math.round(loop(seconds, 14 + i, [0, 22, -10, 0])),
    y: Math.round(loop(seconds, 12 + 1.5 * i, [0, -16, 14, 0])),
    opacity: tween(seconds, newtab_glows[i].delay, FADE_S, 0, 1),
  };
}

function Glows({ running, still }: { running: boolean; still: boolean }) {
  const discs = useRef<(HTMLDivElement | null)[]>([]);
  useLayoutEffect(() => {
    discs.current.forEach((el, i) => put_pose(el, still ? { x: 0, y: 0, opacity: 1 } : glow_pose(0, i)));
  }, [still]);
  usePacedClock(running, (ms) => {
    const t = ms / 1000;
    discs.current.forEach((el, i) => put_pose(el, glow_pose(t, i)));
    return t < FADED_IN_S ? FADE_STEP_MS : DRIFT_STEP_MS;
  });
  return (
    <div className="pointer-events-none absolute inset-0" aria-hidden>
      {newtab_glows.map((g, i) => (
        <div
          key={i}
          ref={(el) => {
            discs.current[i] = el;
          }}
          data-testid="newtab-glow"
          className="absolute"
          style={{
            width: 2 * glow_reach(g.size),
            height: 2 * glow_reach(g.size),
            left: g.left,
            top: g.top,
            marginLeft: g.size / 2 - glow_reach(g.size),
            marginTop: g.size / 2 - glow_reach(g.size),
            background: glow_fill(g.size),
          }}
        />
      ))}
    </div>
  );
}

// How long the page's entrance takes: its last part starts at 1.5 s and takes 0.6 s.
export const ENTRANCE_MS = 2100;

// Whether a key was pressed while the page came in, or just before it came. Typed keys come
// first: the entrance repaints the page sixty times a second on the CPU, and the keys would wait
// for it. A page cut short is built again in its final place, once; one that comes up while the
// user types is built there from the start.
function useEntranceCut(still: boolean): boolean {
  const [cut, setCut] = useState(() => keys_coming());
  useEffect(() => {
    if (still || cut) return;
    const press = () => setCut(true);
    const stop = () => window.removeEventListener("keydown", press, true);
    window.addEventListener("keydown", press, true);
    const timer = setTimeout(stop, ENTRANCE_MS);
    return () => {
      clearTimeout(timer);
      stop();
    };
  }, [still, cut]);
  return cut;
}

// The interface's own start page: greeting, wallpaper and theme shortcuts, a short demo, what's new.
export function NewtabPage() {
  const t = useUiText();
  const { wallpaper, picker, onPick, remove, refusal, choose } = useWallpaperPicker();
  // Standing still, every part is in its place from the first frame.
  const still = useReducedMotionConfig() === true;
  const awake = useWindowAwake();
  const cut = useEntranceCut(still);
  const placed = still || cut;

  return (
    <div data-testid="newtab-page" className="absolute inset-0 overflow-hidden rounded-lg">
      <Glows running={awake && !still} still={still} />
      <div className="absolute inset-0 overflow-y-auto">
        <div key={cut ? "placed" : "entering"} className="mx-auto" style={{ maxWidth: 820, padding: "6rem 3.5rem 4rem" }}>
          <motion.h1
            style={{ fontSize: 68, lineHeight: 1.02, fontWeight: 600, letterSpacing: "-0.025em", color: "var(--text)" }}
            initial={placed ? false : { opacity: 0, y: 12 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ duration: 0.8, delay: 0.1, ease: EASE }}
          >
            {t("welcome_title")}
          </motion.h1>
          <motion.p
            // Its lighter ink is in its colour: a layer at an opacity below 1 is painted apart.
            style={{
              marginTop: "1.5rem",
              fontSize: 15.5,
              lineHeight: 1.65,
              maxWidth: 560,
              color: "color-mix(in srgb, var(--text) 88%, transparent)",
            }}
            initial={placed ? false : { opacity: 0, y: 10 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ duration: 0.7, delay: 0.4 }}
          >
            {t("welcome_subtitle")}
          </motion.p>
          <motion.div
            data-testid="newtab-buttons"
            className="flex flex-wrap gap-2"
            style={{ marginTop: "2.25rem" }}
            initial={placed ? false : { opacity: 0, y: 10 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ duration: 0.5, delay: 0.65 }}
          >
            <PageButton look="primary" icon={<Image size={14} />} onClick={choose}>
              {t(wallpaper ? "change_wallpaper" : "set_wallpaper")}
            </PageButton>
            <PageButton look="secondary" icon={<Palette size={14} />} onClick={() => tab_store.getState().openOrFocus(SETTINGS_URL)}>
              {t("choose_theme")}
            </PageButton>
            {wallpaper && (
              <PageButton
                look="quiet"
                icon={<Trash2 size={13} />}
                onClick={remove}
              >
                {t("remove")}
              </PageButton>
            )}
            <input
              ref={picker}
              data-testid="newtab-wallpaper-input"
              type="file"
              accept="image/*,video/*"
              hidden
              onChange={onPick}
            />
          </motion.div>
          {refusal && (
            <p role="alert" style={{ marginTop: "0.75rem", fontSize: 12.5, color: "var(--text-dim)" }}>
              {refusal}
            </p>
          )}
          <motion.div
            style={{ marginTop: "3.5rem" }}
            initial={placed ? false : { opacity: 0, y: 24 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ duration: 0.8, delay: 0.85, ease: EASE }}
          >
            <NewtabDemoCard />
          </motion.div>
          <section style={{ marginTop: "5rem" }}>
            <SectionLabel>{t("what_kiv_does")}</SectionLabel>
            <div className="grid grid-cols-2" style={{ columnGap: "2.5rem", rowGap: "2rem" }}>
              {newtab_features.map((f, i) => (
                <motion.div
                  key={f.title}
                  data-testid="newtab-feature"
                  initial={placed ? false : { opacity: 0, y: 12 }}
                  animate={{ opacity: 1, y: 0 }}
                  transition={{ duration: 0.45, delay: 1.1 + 0.08 * i, ease: EASE }}
                >
                  <div style={{ fontSize: 15, fontWeight: 500, color: "var(--text)" }}>{t(f.title)}</div>
                  <div
                    // Lighter ink in the colour, as the subtitle's: the engine paints the whole page again
                    // for every key typed into the address field, and a layer below full opacity apart.
                    style={{ marginTop: "0.375rem", fontSize: 13, lineHeight: 1.6, color: "color-mix(in srgb, var(--text) 72%, transparent)" }}
                  >
                    {t(f.desc)}
                  </div>
                </motion.div>
              ))}
            </div>
          </section>
          <motion.section
            style={{ marginTop: "5rem", marginBottom: "2rem" }}
            initial={placed ? false : { opacity: 0, y: 16 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ duration: 0.6, delay: 1.5 }}
          >
            <SectionLabel>{t("whats_new")}</SectionLabel>
            <div className="flex flex-col" style={{ gap: "1.75rem" }}>
              {newtab_changelog.map((entry) => (
                <div key={entry.version} data-testid="newtab-release" className="flex" style={{ gap: "1.5rem" }}>
                  <div className="shrink-0" style={{ width: "5rem" }}>
                    <div style={{ fontSize: 12.5, fontWeight: 500, color: "var(--text)" }}>{entry.version}</div>
                    <div style={{ fontSize: 11, color: "var(--text-dim)" }}>{t(entry.date)}</div>
                  </div>
                  <ul
                    style={{
                      borderLeft: "1px solid color-mix(in srgb, var(--border) 82%, transparent)",
                      paddingLeft: "1.25rem",
                      fontSize: 13,
                      lineHeight: 1.55,
                      color: "color-mix(in srgb, var(--text) 82%, transparent)",
                    }}
                  >
                    {entry.items.map((item) => (
                      <li key={item}>{item}</li>
                    ))}
                  </ul>
                </div>
              ))}
            </div>
          </motion.section>
        </div>
      </div>
    </div>
  );
}
