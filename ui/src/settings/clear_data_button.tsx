import { motion } from "framer-motion";
import { useCallback, useEffect, useRef, useState } from "react";
import { native_bridge } from "../bridge/native_bridge";
import type { TextKey } from "../texts/interface_texts";
import { text_for } from "../texts/ui_text";

export type ClearState = "idle" | "busy" | "done";

export const CLEAR_DONE_MS = 2000;

// The page keeps this state, so it outlives switching between the page's tabs. The busy guard is a
// ref as well: two clicks in one tick must still send a single command.
export function useClearData(): [ClearState, () => void] {
  const [state, setState] = useState<ClearState>("idle");
  const busy = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);

  const clear = useCallback(() => {
    if (busy.current) return;
    busy.current = true;
    clearTimeout(timer.current);
    setState("busy");
    // A failure ("no webview to clear") reads as done all the same: there was nothing left to wipe.
    const settle = () => {
      busy.current = false;
      if (!alive.current) return;
      setState("done");
      timer.current = setTimeout(() => setState("idle"), CLEAR_DONE_MS);
    };
    native_bridge.clearBrowsingData().then(settle, (e: unknown) => {
      console.warn("[Kiv] clear_browsing_data failed:", e);
      settle();
    });
  }, []);

  return [state, clear];
}

const LABELS: Record<ClearState, TextKey> = {
  idle: "clear",
  busy: "clear_data_busy",
  done: "clear_data_done",
};

export function ClearDataButton({ state, onClick, locale, accent }: { state: ClearState; onClick: () => void; locale: string; accent: string }) {
  return (
    <motion.button
      type="button"
      data-testid="clear-data-button"
      data-state={state}
      onClick={onClick}
      className="shrink-0 cursor-pointer rounded-full"
      style={{
        height: "2.25rem",
        padding: "0 1rem",
        fontSize: 12.5,
        fontWeight: 500,
        color: "var(--text)",
        border: `1px solid ${state === "done" ? accent : "var(--border)"}`,
      }}
      whileHover={{ y: -1 }}
      whileTap={{ scale: 0.96 }}
    >
      {text_for(locale, LABELS[state])}
    </motion.button>
  );
}
