export interface AccentPreset {
  name: string;
  value: string;
}

// Offered as swatches; the accent itself may be any colour.
export const accent_presets: readonly AccentPreset[] = [
  { name: "Coral", value: "#d97757" },
  { name: "Amber", value: "#e0a458" },
  { name: "Sage", value: "#8fa67e" },
  { name: "Lilac", value: "#a98ed6" },
  { name: "Rose", value: "#d97a9a" },
  { name: "Cyan", value: "#7ab8c2" },
];
