import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";
import kiv from "./eslint/import_direction.js";

export default tseslint.config(
  { ignores: ["node_modules", "../dist"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    languageOptions: { ecmaVersion: 2022, globals: globals.browser },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { kiv },
    rules: { "kiv/import-direction": ["error", { root: "src" }] },
  },
  {
    files: ["*.config.{js,ts}", "eslint/**/*.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
);
