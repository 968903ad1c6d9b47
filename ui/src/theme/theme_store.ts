import { persisted_store } from "../shared/persisted_store";
import { is_boolean, is_string } from "../shared/shape";

export type ThemeId = "dark" | "light" | "glass" | "custom" | (string & {});

export interface ThemeData {
  theme: ThemeId;
  accent: string;
  customBg: string;
  customText: string;
  glassSites: boolean;
}

export interface ThemeState extends ThemeData {
  setTheme(theme: ThemeId): void;
  setAccent(accent: string): void;
  setCustomBg(color: string): void;
  setCustomText(color: string): void;
  setGlassSites(on: boolean): void;
}

export const theme_defaults: ThemeData = {
  theme: "dark",
  accent: "#d97757",
  customBg: "#1d1b2e",
  customText: "#f0eada",
  glassSites: true,
};

export function create_theme_store() {
  return persisted_store<ThemeState>(
    (set) => ({
      ...theme_defaults,
      setTheme: (theme) => set({ theme }),
      setAccent: (accent) => set({ accent }),
      setCustomBg: (customBg) => set({ customBg }),
      setCustomText: (customText) => set({ customText }),
      setGlassSites: (glassSites) => set({ glassSites }),
    }),
    {
      key: "kiv-theme",
      shape: { theme: is_string, accent: is_string, customBg: is_string, customText: is_string, glassSites: is_boolean },
    },
  );
}

export const theme_store = create_theme_store();
