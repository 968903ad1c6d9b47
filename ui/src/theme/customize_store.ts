import { lay_over, persisted_store, type Shape } from "../shared/persisted_store";
import { is_object, like } from "../shared/shape";

export type BlockId = "titlebar" | "sidebar" | "content" | "address" | "tab";

export interface BlockStyle {
  blur: number;
  radius: number;
  opacity: number;
  borderOpacity: number;
  saturation: number;
  brightness: number;
  contrast: number;
  hueRotate: number;
  grayscale: number;
  invert: number;
  shadow: number;
  bgColor: string;
  textColor: string;
  accentColor: string;
  borderColor: string;
}

export interface StyledBlock {
  id: BlockId;
  label: string;
  labelRu: string;
}

export const styled_blocks: readonly StyledBlock[] = [
  { id: "titlebar", label: "Title bar", labelRu: "Тайтлбар" },
  { id: "sidebar", label: "Sidebar", labelRu: "Сайдбар" },
  { id: "content", label: "Content", labelRu: "Контент" },
  { id: "address", label: "Address bar", labelRu: "Адресная строка" },
  { id: "tab", label: "Tabs", labelRu: "Вкладки" },
];

function block(blur: number, radius: number, opacity: number, borderOpacity: number): BlockStyle {
  return {
    blur,
    radius,
    opacity,
    borderOpacity,
    saturation: 90,
    brightness: 100,
    contrast: 100,
    hueRotate: 0,
    grayscale: 0,
    invert: 0,
    shadow: 0,
    bgColor: "",
    textColor: "",
    accentColor: "",
    borderColor: "",
  };
}

export type Sections = Record<BlockId, BlockStyle>;

// Fresh objects every time, so that editing the live state can never reach the defaults.
export function default_sections(): Sections {
  return {
    titlebar: block(44, 0, 50, 30),
    sidebar: block(44, 0, 50, 30),
    content: block(44, 12, 50, 30),
    address: block(44, 0, 50, 30),
    tab: block(0, 8, 16, 0),
  };
}

export type ButtonStyle = "solid" | "glass" | "gradient" | "outline" | (string & {});

export interface CustomizeSettings {
  glassBlur: number;
  glassOpacity: number;
  saturation: number;
  radius: number;
  borderStrength: number;
  sidebarWidth: number;
  wallpaperDim: number;
  surfaceStrength: number;
  shadowStrength: number;
  accentSoft: number;
  textContrast: number;
  fontWeight: number;
  letterSpacing: number;
  contentGap: number;
  tabHeight: number;
  titlebarHeight: number;
  reduceMotion: boolean;
  performanceMode: boolean;
  accentGradient: boolean;
  accent2: string;
  buttonStyle: ButtonStyle;
  fontFamily: string;
}

export interface CustomizeData extends CustomizeSettings {
  sections: Sections;
}

export interface CustomizeState extends CustomizeData {
  set(patch: Partial<CustomizeData>): void;
  setSection(id: BlockId, patch: Partial<BlockStyle>): void;
  reset(): void;
}

export const customize_settings_defaults: Readonly<CustomizeSettings> = {
  glassBlur: 44,
  glassOpacity: 0.5,
  saturation: 90,
  radius: 12,
  borderStrength: 30,
  sidebarWidth: 230,
  wallpaperDim: 55,
  surfaceStrength: 100,
  shadowStrength: 100,
  accentSoft: 100,
  textContrast: 55,
  fontWeight: 400,
  letterSpacing: 0,
  contentGap: 8,
  tabHeight: 32,
  titlebarHeight: 36,
  reduceMotion: false,
  performanceMode: false,
  accentGradient: false,
  accent2: "#a98ed6",
  buttonStyle: "solid",
  fontFamily: "",
};

export const CUSTOMIZE_FIELDS = [...(Object.keys(customize_settings_defaults) as (keyof CustomizeSettings)[]), "sections"] as const;

export function customize_defaults(): CustomizeData {
  return { ...customize_settings_defaults, sections: default_sections() };
}

export const CUSTOMIZE_KEY = "kiv-customize-v2";

// Every setting takes only a stored value of its default's kind.
const CUSTOMIZE_SHAPE: Shape<CustomizeData> = Object.fromEntries(
  Object.entries(customize_defaults()).map(([name, value]) => [name, like(value)]),
);

// Blocks are rebuilt from the five defaults: a stored block's fields lie over its default style
// (fields the block doesn't know are kept, a known field of another kind keeps its default),
// blocks that aren't among the five are dropped.
export function merge_customize(defaults: CustomizeData, stored: Record<string, unknown>): Partial<CustomizeData> {
  const laid = lay_over<CustomizeData>(stored, CUSTOMIZE_FIELDS);
  const kept = is_object(stored.sections) ? stored.sections : {};
  const sections = default_sections();
  for (const { id } of styled_blocks) {
    const own = kept[id];
    if (!is_object(own)) continue;
    const fallback = sections[id] as unknown as Record<string, unknown>;
    const fitting = Object.entries(own).filter(([name, v]) => {
      if (!Object.hasOwn(fallback, name) || like(fallback[name])(v)) return true;
      console.error(`[Kiv] ${CUSTOMIZE_KEY}: the stored field "sections.${id}.${name}" is not of its shape; its default is used`);
      return false;
    });
    sections[id] = { ...sections[id], ...Object.fromEntries(fitting) } as BlockStyle;
  }
  return { ...defaults, ...laid, sections };
}

export function create_customize_store() {
  return persisted_store<CustomizeState>(
    (set, get) => ({
      ...customize_defaults(),
      set: (patch) => set(patch),
      setSection(id, patch) {
        const sections = get().sections;
        if (!Object.hasOwn(sections, id)) return;
        set({ sections: { ...sections, [id]: { ...sections[id], ...patch } } });
      },
      reset: () => set(customize_defaults()),
    }),
    { key: CUSTOMIZE_KEY, version: 2, shape: CUSTOMIZE_SHAPE, merge: merge_customize },
  );
}

export const customize_store = create_customize_store();
