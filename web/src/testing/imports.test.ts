// @vitest-environment node
// The web tree read from its import lines. Test support (`*.test-support.ts`, this `testing/` folder) is
// for tests only: a product module that imports it would pull fakes into the bundle the program ships.
// The rooms stand in floors and a product module imports only rooms below its own, so that a reader
// who opens a room knows what it may use.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";

const SRC = resolve(import.meta.dirname, "..");

const IMPORT =
  /(?:^|[\s;}])(?:import|export)\s[^"'`;]*?\bfrom\s*["']([^"']+)["']|\bimport\s*\(\s*["']([^"']+)["']\s*\)|^\s*import\s*["']([^"']+)["']/gm;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !entry.name.endsWith(".d.ts") ? [path] : [];
  });
}

/** The relative imports of a module's text, resolved to files the way the bundler does. */
function importsOf(file: string, text: string): string[] {
  const found: string[] = [];
  for (const match of text.matchAll(IMPORT)) {
    const spec = match[1] ?? match[2] ?? match[3];
    if (!spec?.startsWith(".")) continue;
    const base = resolve(dirname(file), spec);
    const candidates = [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")];
    found.push(candidates.find((path) => statSync(path, { throwIfNoEntry: false })?.isFile()) ?? base);
  }
  return found;
}

const isTest = (path: string) => /\.test\.tsx?$/.test(path);
const isTestSupport = (path: string) =>
  /\.test-support\.tsx?$/.test(path) || relative(SRC, path).split("/")[0] === "testing";

// Top first; inside a floor, a room may use the rooms listed after it.
const FLOORS: readonly (readonly string[])[] = [
  ["screens"],
  ["app"],
  ["mcp"],
  ["import-run", "invoice-files", "guard", "rates", "import", "post-create"],
  ["portal"],
  ["form", "invoice-pdf", "company-fields", "store", "accounts"],
  ["invoice", "records", "native"],
];
const ROOMS = FLOORS.flat();

/** The room of a module under src/; the entry module and its type notes stand above every room. */
function roomOf(path: string): string | undefined {
  const parts = relative(SRC, path).split("/");
  return parts.length > 1 ? parts[0] : undefined;
}

function productModules(): string[] {
  return sourceFiles(SRC).filter((path) => !isTest(path) && !isTestSupport(path));
}

describe("test support", () => {
  it("reads every kind of import line", () => {
    const file = join(SRC, "mcp", "example.ts");
    const text = [
      'import { a } from "./tool-context.test-support";',
      'import type { B } from "../store/index.ts";',
      'export { c } from "../invoice";',
      'const lazy = () => import("../screens/editor/index.tsx");',
      'import "../testing/setup.ts";',
      'import { readFileSync } from "node:fs";',
      'import {\n  d,\n  e,\n} from "./runtime";',
    ].join("\n");
    expect(importsOf(file, text).map((path) => relative(SRC, path))).toEqual([
      "mcp/tool-context.test-support.ts",
      "store/index.ts",
      "invoice/index.ts",
      "screens/editor/index.tsx",
      "testing/setup.ts",
      "mcp/runtime.ts",
    ]);
  });

  it("is imported by no product module", () => {
    const offenders = productModules().flatMap((file) =>
      importsOf(file, readFileSync(file, "utf8"))
        .filter(isTestSupport)
        .map((target) => `${relative(SRC, file)} -> ${relative(SRC, target)}`),
    );
    expect(offenders).toEqual([]);
  });
});

describe("the rooms' floors", () => {
  it("place every room of the tree", () => {
    const rooms = new Set(productModules().map(roomOf).filter((room) => room !== undefined));
    expect([...rooms].filter((room) => !ROOMS.includes(room)).sort()).toEqual([]);
  });

  it("are used only downwards by product modules", () => {
    const upwards = productModules().flatMap((file) => {
      const from = roomOf(file);
      return importsOf(file, readFileSync(file, "utf8"))
        .filter((target) => {
          const to = roomOf(target);
          if (to === undefined || to === from) return to === undefined && from !== undefined;
          return from !== undefined && ROOMS.indexOf(to) <= ROOMS.indexOf(from);
        })
        .map((target) => `${relative(SRC, file)} -> ${relative(SRC, target)}`);
    });
    expect(upwards).toEqual([]);
  });
});
