import { MotionConfig, MotionGlobalConfig } from "framer-motion";
import { useLayoutEffect, type ReactNode } from "react";
import { useMotionOff } from "../theme/motion_switch";

// The one switch for every motion component of the interface. Components read it back with
// useReducedMotionConfig() to leave out what only loops or replays. A motion component takes the
// configuration once, when it mounts; the global flag carries a change to those mounted already,
// so that an animation started after the switch turned off ends at once wherever it is.
export function MotionRoot({ children }: { children: ReactNode }) {
  const off = useMotionOff();
  useLayoutEffect(() => {
    MotionGlobalConfig.skipAnimations = off;
  }, [off]);
  return (
    <MotionConfig reducedMotion={off ? "always" : "never"} skipAnimations={off}>
      {children}
    </MotionConfig>
  );
}
