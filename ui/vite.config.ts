import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // The native shell serves the built files from its own asset table, rooted at "/".
  base: "/",
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    // WebKitGTK 2.50 is the only engine that loads these files.
    target: "safari16",
    // The content security policy allows scripts from 'self' only; inlined data-URL modules would be refused.
    assetsInlineLimit: 0,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "eslint/**/*.test.ts"],
    restoreMocks: true,
    // Only bounds a failure: while parallel builds load the machine a test that takes a tenth of a
    // second on its own can take more than the default five.
    testTimeout: 30000,
    setupFiles: ["src/test/setup.ts"],
  },
});
