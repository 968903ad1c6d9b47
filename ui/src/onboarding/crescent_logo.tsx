import type { CSSProperties } from "react";

// A full moon in grey light with a slightly larger disc cut out of it: a crescent. Both copies on
// screen define the same paint server and mask, so either one resolves whichever comes first.
export function CrescentLogo({ size, style, className }: { size: number; style?: CSSProperties; className?: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 100 100" aria-hidden className={className} style={style}>
      <defs>
        <linearGradient id="kiv-moon" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#f5f5f5" />
          <stop offset="1" stopColor="#969696" />
        </linearGradient>
        <mask id="kiv-cut">
          <rect width="100" height="100" fill="white" />
          <circle cx="63" cy="44" r="27.5" fill="black" />
        </mask>
      </defs>
      <circle cx="55" cy="46" r="28" fill="url(#kiv-moon)" mask="url(#kiv-cut)" />
    </svg>
  );
}
