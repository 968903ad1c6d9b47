import { motion, type Variants } from "framer-motion";
import type { ReactNode } from "react";

const spring = { type: "spring", stiffness: 500, damping: 22 } as const;

const button_variants: Variants = {
  rest: { scale: 1 },
  hover: { scale: 1.12 },
  tap: { scale: 0.88 },
};

export interface IconButtonProps {
  children: ReactNode;
  onClick?: () => void;
  tooltip?: string;
  label?: string;
  // Horizontal travel of the icon while the button is pressed (the back and forward arrows).
  pressShift?: number;
  className?: string;
  buttonRef?: React.Ref<HTMLButtonElement>;
}

// The toolbar's round buttons: they grow on hover and give way when pressed.
export function IconButton({ children, onClick, tooltip, label, pressShift = 0, className = "", buttonRef }: IconButtonProps) {
  return (
    <motion.button
      ref={buttonRef}
      type="button"
      aria-label={label ?? tooltip}
      data-tooltip={tooltip}
      onClick={onClick}
      initial="rest"
      animate="rest"
      whileHover="hover"
      whileTap="tap"
      variants={button_variants}
      transition={spring}
      className={
        "relative flex h-[2rem] w-[2rem] shrink-0 items-center justify-center rounded-lg border-0 bg-transparent p-0 " +
        "text-[var(--text-dim)] transition-colors hover:bg-[var(--surface-hover)] hover:text-[var(--text)] " +
        className
      }
    >
      <motion.span
        className="flex"
        variants={{ rest: { x: 0 }, hover: { x: 0 }, tap: { x: pressShift } }}
        transition={spring}
      >
        {children}
      </motion.span>
    </motion.button>
  );
}
