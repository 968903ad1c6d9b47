import { motion } from "framer-motion";
import type { CSSProperties, ReactNode } from "react";

// The small controls every settings tab shares. Each takes its value and reports a change;
// the caller owns the store write, so a control never holds state of its own.

export function SettingsSwitch({ on, accent, onClick, label }: { on: boolean; accent: string; onClick: () => void; label?: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      onClick={onClick}
      className="relative shrink-0 cursor-pointer rounded-full transition-colors"
      style={{ width: "2.75rem", height: "1.5rem", background: on ? accent : "var(--surface-active)" }}
    >
      <motion.span
        className="absolute block rounded-full bg-white shadow-sm"
        style={{ width: "1.25rem", height: "1.25rem", top: "0.125rem", left: "0.125rem" }}
        initial={false}
        animate={{ x: on ? 20 : 0 }}
        transition={{ type: "spring", stiffness: 500, damping: 30 }}
      />
    </button>
  );
}

// Title over description at the left, the control at the right.
export function SettingsCardRow({
  title,
  description,
  children,
  badge,
  gap = "1rem",
}: {
  title: ReactNode;
  description: ReactNode;
  children: ReactNode;
  badge?: ReactNode;
  gap?: string;
}) {
  return (
    <div className="flex items-center justify-between" style={{ gap }}>
      <div className="min-w-0">
        <div className="flex items-center" style={{ fontSize: 13, fontWeight: 500, color: "var(--text)" }}>
          {title}
          {badge}
        </div>
        <div style={{ fontSize: 11.5, lineHeight: 1.5, color: "var(--text-dim)", marginTop: "0.125rem" }}>{description}</div>
      </div>
      {children}
    </div>
  );
}

export function SettingsSwitchRow({
  title,
  description,
  on,
  accent,
  onClick,
  badge,
  gap,
}: {
  title: ReactNode;
  description: ReactNode;
  on: boolean;
  accent: string;
  onClick: () => void;
  badge?: ReactNode;
  gap?: string;
}) {
  return (
    <SettingsCardRow title={title} description={description} badge={badge} gap={gap}>
      <SettingsSwitch on={on} accent={accent} onClick={onClick} label={typeof title === "string" ? title : undefined} />
    </SettingsCardRow>
  );
}

export function SettingsGroupLabel({ text }: { text: ReactNode }) {
  return (
    <div className="uppercase" style={{ fontSize: 11, letterSpacing: "0.16em", color: "var(--text-dim)", marginBottom: "0.625rem" }}>
      {text}
    </div>
  );
}

export function SettingsSlider({
  label,
  value,
  min,
  max,
  unit,
  accent,
  onChange,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  unit: string;
  accent: string;
  onChange: (value: number) => void;
}) {
  return (
    <label className="block">
      <div className="flex items-center justify-between" style={{ marginBottom: "0.5rem" }}>
        <span style={{ fontSize: 12.5, color: "var(--text)" }}>{label}</span>
        <span style={{ fontSize: 11.5, color: "var(--text-dim)", fontVariantNumeric: "tabular-nums" }}>
          {value}
          {unit}
        </span>
      </div>
      <input
        type="range"
        className="kiv-range w-full"
        min={min}
        max={max}
        step={1}
        value={value}
        aria-label={label}
        style={{ accentColor: accent }}
        onChange={(e) => onChange(Number(e.currentTarget.value))}
      />
    </label>
  );
}

export function SettingsColorField({ label, color, onChange }: { label: string; color: string; onChange: (color: string) => void }) {
  return (
    <label
      className="flex cursor-pointer items-center rounded-lg"
      style={{ padding: "0.625rem", border: "1px solid var(--border)", background: "var(--surface)", gap: "0.75rem" }}
    >
      <ColorInput value={color} onChange={onChange} size="2.25rem" round={false} label={label} />
      <span className="min-w-0">
        <span className="block" style={{ fontSize: 12, fontWeight: 500, color: "var(--text)" }}>
          {label}
        </span>
        <span className="block font-mono" style={{ fontSize: 11, color: "var(--text-dim)" }}>
          {color.toUpperCase()}
        </span>
      </span>
    </label>
  );
}

// Chips, pills and tab buttons share one look: the selected one on the accent's soft tint with an
// accent border, the rest on the surface.
export function SettingsChip({
  selected,
  accent,
  onClick,
  children,
  height = "2rem",
  padX = "0.75rem",
  fontSize = 12,
  dimWhenOff = false,
  lift = false,
  press = 0.97,
  style,
  ...rest
}: {
  selected: boolean;
  accent: string;
  onClick: () => void;
  children: ReactNode;
  height?: string;
  padX?: string;
  fontSize?: number;
  dimWhenOff?: boolean;
  lift?: boolean;
  press?: number;
  style?: CSSProperties;
  "data-tooltip"?: string;
  "data-testid"?: string;
}) {
  return (
    <motion.button
      type="button"
      aria-pressed={selected}
      onClick={onClick}
      className="shrink-0 cursor-pointer rounded-full whitespace-nowrap"
      style={{
        height,
        padding: `0 ${padX}`,
        fontSize,
        background: selected ? "var(--accent-soft)" : "var(--surface)",
        border: `1px solid ${selected ? accent : "var(--border)"}`,
        color: selected || !dimWhenOff ? "var(--text)" : "var(--text-dim)",
        ...style,
      }}
      whileHover={lift ? { y: -1 } : undefined}
      whileTap={{ scale: press }}
      {...rest}
    >
      {children}
    </motion.button>
  );
}

export function SettingsCard({ children, padding = "1.25rem", className = "" }: { children: ReactNode; padding?: string; className?: string }) {
  return (
    <div className={`rounded-xl ${className}`} style={{ background: "var(--surface)", border: "1px solid var(--border)", padding }}>
      {children}
    </div>
  );
}

// The engine draws a colour input as a framed square; the swatch itself takes the rounding.
const SWATCH =
  "shrink-0 cursor-pointer appearance-none border-0 bg-transparent p-0 [&::-webkit-color-swatch-wrapper]:p-0 [&::-webkit-color-swatch]:border-0";

export function ColorInput({
  value,
  onChange,
  size,
  round = true,
  label,
  testId,
}: {
  value: string;
  onChange: (color: string) => void;
  size: string;
  round?: boolean;
  label?: string;
  testId?: string;
}) {
  const shape = round ? "rounded-full [&::-webkit-color-swatch]:rounded-full" : "rounded-md [&::-webkit-color-swatch]:rounded-md";
  return (
    <input
      type="color"
      data-testid={testId}
      aria-label={label}
      className={`${SWATCH} ${shape}`}
      style={{ width: size, height: size }}
      value={value}
      onChange={(e) => onChange(e.currentTarget.value)}
    />
  );
}
