export interface AccentPreset {
  name: string;
  nameRu: string;
  value: string;
}

// Offered as swatches; the accent itself may be any colour.
export const accent_presets: readonly AccentPreset[] = [
  { name: "Coral", nameRu: "Коралл", value: "#d97757" },
  { name: "Amber", nameRu: "Янтарь", value: "#e0a458" },
  { name: "Sage", nameRu: "Шалфей", value: "#8fa67e" },
  { name: "Lilac", nameRu: "Сирень", value: "#a98ed6" },
  { name: "Rose", nameRu: "Роза", value: "#d97a9a" },
  { name: "Cyan", nameRu: "Бирюза", value: "#7ab8c2" },
];
