export interface AppLogoProps {
  size?: number;
  animated?: boolean;
  color?: string;
}

const MOON = "M21 12.79A9 9 0 1 1 11.21 3 7 7 0 0 0 21 12.79z";

// The glow is the logo's colour at 40 % opacity; colour-mix also serves colours given as variables.
function glow(color: string): string {
  const soft = /^#[0-9a-f]{6}$/i.test(color) ? `${color}66` : `color-mix(in srgb, ${color} 40%, transparent)`;
  return `drop-shadow(0 0 8px ${soft})`;
}

export function AppLogo({ size = 32, animated = false, color = "var(--accent)" }: AppLogoProps) {
  const props = {
    width: size,
    height: size,
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: color,
    strokeWidth: Math.max(1.4, size * 0.075),
    strokeLinecap: "round" as const,
    strokeLinejoin: "round" as const,
    "aria-hidden": true,
  };
  if (!animated) {
    return (
      <svg {...props}>
        <path d={MOON} />
      </svg>
    );
  }
  // The breathing is a stepped CSS animation (styles.css): a few repaints a second, none while hidden.
  return (
    <svg {...props} className="kiv-logo-breath" style={{ filter: glow(color) }}>
      <path d={MOON} />
    </svg>
  );
}
