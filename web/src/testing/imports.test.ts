// @vitest-environment node
// The web tree read from its import lines. Test support (`*.test-support.ts`, this `testing/` folder) is
// for tests only: a product module that imports it would pull fakes into the bundle the program ships.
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
    const product = sourceFiles(SRC).filter((path) => !isTest(path) && !isTestSupport(path));
    const offenders = product.flatMap((file) =>
      importsOf(file, readFileSync(file, "utf8"))
        .filter(isTestSupport)
        .map((target) => `${relative(SRC, file)} -> ${relative(SRC, target)}`),
    );
    expect(offenders).toEqual([]);
  });
});
