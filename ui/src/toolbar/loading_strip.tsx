import { AnimatePresence, motion } from "framer-motion";

// A bar a quarter of the toolbar wide that sweeps along its bottom edge while the page loads.
export function LoadingStrip({ loading }: { loading: boolean }) {
  return (
    <AnimatePresence>
      {loading && (
        <motion.div
          data-kiv-loading-strip=""
          className="pointer-events-none absolute inset-x-0 bottom-0 h-[2px] overflow-hidden"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
        >
          <motion.div
            className="h-full w-1/4 rounded-full"
            style={{ background: "var(--accent)" }}
            initial={{ x: "-110%" }}
            animate={{ x: "520%" }}
            transition={{ duration: 1, ease: "easeInOut", repeat: Infinity }}
          />
        </motion.div>
      )}
    </AnimatePresence>
  );
}
