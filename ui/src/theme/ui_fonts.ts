export interface UiFont {
  label: string;
  value: string;
}

// The empty value keeps the font of the interface's own root rule.
export const ui_fonts: readonly UiFont[] = [
  { label: "System", value: "" },
  { label: "Inter", value: "Inter, system-ui, sans-serif" },
  { label: "Georgia", value: "Georgia, serif" },
  { label: "Mono", value: "ui-monospace, 'Cascadia Code', Consolas, monospace" },
  { label: "Rounded", value: "'Segoe UI', 'SF Pro Rounded', system-ui, sans-serif" },
];

// The family ends up inside a CSS rule's text, so only the offered values may reach it; anything
// else (an edited record) falls back to the system font rather than injecting rules.
export function known_font_family(value: unknown): string {
  return ui_fonts.some((f) => f.value === value) ? (value as string) : "";
}
