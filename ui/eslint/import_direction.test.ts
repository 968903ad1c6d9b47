// @vitest-environment node
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Linter } from "eslint";
import tseslint from "typescript-eslint";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import kiv from "./import_direction.js";

// A small interface tree on disk: the rule reads the other files' imports from there.
const tree: Record<string, string> = {
  "bridge/ipc.ts": "export const invoke = 1;",
  "shared/ids.ts": 'import { invoke } from "../bridge/ipc"; export const ids = invoke;',
  "shared/up.ts": 'import { b } from "../beta/b"; export const up = b;',
  "shared/up_app.ts": 'export const lazy = () => import("../app/root");',
  "alpha/a.ts": 'import { ids } from "../shared/ids"; import { b } from "../beta/b"; export const a = ids + b;',
  "alpha/a.test.ts": 'import { root } from "../app/root"; import { a } from "./a"; export const t = root + a;',
  "beta/b.ts": 'import type { G } from "../gamma/g"; export const b = 2; export type B = G;',
  "gamma/g.ts": 'export type { A } from "../alpha/types"; export type G = number;',
  "alpha/types.ts": "export type A = string;",
  "delta/d.ts": 'import { app } from "../app/root"; export const d = app;',
  "epsilon/one.ts": 'import { two } from "./two"; export const one = two;',
  "epsilon/two.ts": 'import { one } from "./one"; export const two = () => one;',
  "epsilon/three.ts": 'import { one } from "./one"; export const three = one;',
  "app/root.tsx": 'import { a } from "../alpha/a"; import { ids } from "../shared/ids"; export const root = a + ids; export const app = 1;',
  "main.tsx": 'import { root } from "./app/root"; import "./styles.css"; export default root;',
  "styles.css": "",
};

let root: string;
beforeAll(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), "kiv-import-direction-"));
  for (const [name, text] of Object.entries(tree)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), text);
  }
});
afterAll(() => fs.rmSync(root, { recursive: true, force: true }));

function lint(name: string): string[] {
  const linter = new Linter({ configType: "flat", cwd: root });
  const config = [
    {
      files: ["**/*.{ts,tsx}"],
      languageOptions: { parser: tseslint.parser },
      plugins: { kiv },
      rules: { "kiv/import-direction": ["error", { root }] },
    },
  ] as Linter.Config[];
  const file = path.join(root, name);
  return linter.verify(fs.readFileSync(file, "utf8"), config, file).map((m) => m.message);
}

describe("import direction", () => {
  test.each([
    ["shared/ids.ts", []],
    ["app/root.tsx", []],
    ["main.tsx", []],
    ["epsilon/three.ts", []],
    ["shared/up.ts", ["shared/ is shared code and may not import beta/, which is feature code"]],
    ["shared/up_app.ts", ["shared/ is shared code and may not import app/, which is app code"]],
    ["delta/d.ts", ["delta/ is feature code and may not import app/, which is app code"]],
    // A test may reach any folder of its own layer or below, and is outside the cycle check.
    ["alpha/a.test.ts", ["alpha/ is feature code and may not import app/, which is app code"]],
  ])("%s", (name, want) => {
    expect(lint(name)).toEqual(want);
  });

  test("a cycle of folders is found from each of its imports, through type imports and re-exports", () => {
    expect(lint("alpha/a.ts")).toEqual(["this import closes a cycle of folders: alpha/ → beta/ → gamma/ → alpha/"]);
    expect(lint("beta/b.ts")).toEqual(["this import closes a cycle of folders: beta/ → gamma/ → alpha/ → beta/"]);
    expect(lint("gamma/g.ts")).toEqual(["this import closes a cycle of folders: gamma/ → alpha/ → beta/ → gamma/"]);
  });

  test("a cycle of files inside one folder", () => {
    expect(lint("epsilon/one.ts")).toEqual([
      `this import closes a cycle of files: ${path.join("epsilon", "one.ts")} → ${path.join("epsilon", "two.ts")} → ${path.join("epsilon", "one.ts")}`,
    ]);
  });
});
