export interface UiFont {
  label: string;
  // Font names stay as they are; only the descriptive labels have a Russian form.
  labelRu: string;
  value: string;
}

// The empty value keeps the font of the interface's own root rule.
export const ui_fonts: readonly UiFont[] = [
  { label: "System", labelRu: "Системный", value: "" },
  { label: "Inter", labelRu: "Inter", value: "Inter, system-ui, sans-serif" },
  { label: "Georgia", labelRu: "Georgia", value: "Georgia, serif" },
  { label: "Mono", labelRu: "Моноширинный", value: "ui-monospace, 'Cascadia Code', Consolas, monospace" },
  { label: "Rounded", labelRu: "Скруглённый", value: "'Segoe UI', 'SF Pro Rounded', system-ui, sans-serif" },
];

// The family ends up inside a CSS rule's text, so only the offered values may reach it; anything
// else (an edited record) falls back to the system font rather than injecting rules.
export function known_font_family(value: unknown): string {
  return ui_fonts.some((f) => f.value === value) ? (value as string) : "";
}
