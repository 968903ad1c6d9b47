// The interface's folders import one way: the shared layer (bridge/, shared/, test/) imports only
// itself, features import the shared layer and each other, and app/ with main.tsx sits on top.
// No folder reaches itself again through its imports, and no file through its own folder's.
// Only imports that name a file of the interface (relative ones) count; type imports count too,
// since a cycle of types is a cycle of the design.
import fs from "node:fs";
import path from "node:path";
import ts from "typescript";

const SHARED = new Set(["bridge", "shared", "test"]);
const APP = new Set(["app", "main.tsx"]);
const LAYER_NAMES = ["shared", "feature", "app"];
const EXTENSIONS = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];
const is_test = (file) => /\.test\.tsx?$/.test(file);
const is_source = (file) => /\.tsx?$/.test(file) && !file.endsWith(".d.ts");

function layer(folder) {
  if (SHARED.has(folder)) return 0;
  if (APP.has(folder)) return 2;
  return 1;
}

function resolve(from, specifier) {
  if (!specifier.startsWith(".")) return null;
  const base = path.resolve(path.dirname(from), specifier);
  for (const ext of EXTENSIONS) {
    const candidate = base + ext;
    if (!is_source(candidate)) continue;
    try {
      if (fs.statSync(candidate).isFile()) return candidate;
    } catch {
      // Not this form of the name; try the next.
    }
  }
  return null;
}

function sources_under(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return sources_under(full);
    return is_source(full) && !is_test(full) ? [full] : [];
  });
}

// The import graph of the code under root, files and folders, read once per run of the linter.
const graphs = new Map();
function graph_of(root) {
  let g = graphs.get(root);
  if (g) return g;
  const files = new Map();
  const folders = new Map();
  for (const file of sources_under(root)) {
    const text = fs.readFileSync(file, "utf8");
    const from = folder_of(root, file);
    // An upward import is reported on its own; it closes no cycle besides.
    const targets = ts
      .preProcessFile(text, true, true)
      .importedFiles.map((i) => resolve(file, i.fileName))
      .filter((t) => t !== null && !is_test(t) && layer(folder_of(root, t)) <= layer(from));
    files.set(file, new Set(targets));
    if (!folders.has(from)) folders.set(from, new Set());
    for (const t of targets) if (folder_of(root, t) !== from) folders.get(from).add(folder_of(root, t));
  }
  g = { files, folders };
  graphs.set(root, g);
  return g;
}

function folder_of(root, file) {
  return path.relative(root, file).split(path.sep)[0];
}

// A path of edges from `from` to `to`, both included, or null.
function path_between(edges, from, to) {
  const seen = new Set([from]);
  const queue = [[from]];
  while (queue.length) {
    const trail = queue.shift();
    for (const next of edges.get(trail[trail.length - 1]) ?? []) {
      if (next === to) return [...trail, next];
      if (!seen.has(next)) {
        seen.add(next);
        queue.push([...trail, next]);
      }
    }
  }
  return null;
}

export const import_direction = {
  meta: {
    type: "problem",
    docs: { description: "imports run shared → features → app, with no cycle of folders or files" },
    schema: [{ type: "object", properties: { root: { type: "string" } }, required: ["root"], additionalProperties: false }],
    messages: {
      upward: "{{from}}/ is {{fromLayer}} code and may not import {{to}}/, which is {{toLayer}} code",
      folderCycle: "this import closes a cycle of folders: {{cycle}}",
      fileCycle: "this import closes a cycle of files: {{cycle}}",
    },
  },
  create(context) {
    const root = path.resolve(context.options[0].root);
    const file = path.resolve(context.filename);
    if (path.relative(root, file).startsWith("..")) return {};
    const from = folder_of(root, file);

    function check(node, specifier) {
      if (typeof specifier !== "string") return;
      const target = resolve(file, specifier);
      if (target === null || path.relative(root, target).startsWith("..")) return;
      const to = folder_of(root, target);
      if (layer(to) > layer(from)) {
        context.report({
          node,
          messageId: "upward",
          data: { from, to, fromLayer: LAYER_NAMES[layer(from)], toLayer: LAYER_NAMES[layer(to)] },
        });
        return;
      }
      // A test imports what it tests; it is no part of the design's graph.
      if (is_test(file) || is_test(target)) return;
      const g = graph_of(root);
      if (to !== from) {
        const back = path_between(g.folders, to, from);
        if (back) context.report({ node, messageId: "folderCycle", data: { cycle: [from, ...back].join("/ → ") + "/" } });
        return;
      }
      const back = path_between(g.files, target, file);
      if (back)
        context.report({
          node,
          messageId: "fileCycle",
          data: { cycle: [file, ...back].map((f) => path.relative(root, f)).join(" → ") },
        });
    }

    return {
      ImportDeclaration: (node) => check(node.source, node.source.value),
      ExportNamedDeclaration: (node) => node.source && check(node.source, node.source.value),
      ExportAllDeclaration: (node) => check(node.source, node.source.value),
      ImportExpression: (node) => node.source.type === "Literal" && check(node.source, node.source.value),
    };
  },
};

export default { rules: { "import-direction": import_direction } };
