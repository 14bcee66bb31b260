// @vitest-environment node
// The PDF engine is big: it must reach the page only when a PDF is first made, and under the page's
// CSP it must not try to fetch its own WebAssembly.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const WEB = resolve(import.meta.dirname, "../..");
const DIST = resolve(WEB, "../dist");
/** The start of the engine's inline WebAssembly ("\0asm" in Base64). */
const ENGINE_MARK = "AGFzbQ";

interface BuiltFile {
  fileName: string;
  type: "chunk" | "asset";
  code: string;
  isEntry: boolean;
  imports: string[];
  dynamicImports: string[];
}

/** Builds the entry with the application's configuration, in a Node of its own as the build runs. */
function buildEntry(source: string): BuiltFile[] {
  const dir = mkdtempSync(join(tmpdir(), "invoice-pdf-bundle-"));
  try {
    const entry = join(dir, "entry.ts");
    writeFileSync(entry, source);
    const script = `
      import { build } from "vite";
      const result = await build({
        configFile: ${JSON.stringify(join(WEB, "vite.config.ts"))},
        logLevel: "silent",
        build: { write: false, outDir: ${JSON.stringify(join(dir, "out"))}, rollupOptions: { input: ${JSON.stringify(entry)} } },
      });
      const files = (Array.isArray(result) ? result[0] : result).output.map((item) => ({
        fileName: item.fileName,
        type: item.type,
        code: item.type === "chunk" ? item.code : "",
        isEntry: item.type === "chunk" && item.isEntry,
        imports: item.imports ?? [],
        dynamicImports: item.dynamicImports ?? [],
      }));
      process.stdout.write(JSON.stringify(files));`;
    const output = execFileSync(process.execPath, ["--input-type=module", "-e", script], {
      cwd: WEB,
      encoding: "utf8",
      maxBuffer: 64 * 1024 * 1024,
      env: { ...process.env, NODE_ENV: "production" },
    });
    return JSON.parse(output) as BuiltFile[];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe("the built PDF engine", () => {
  it("is loaded only by the first download, brings the TrueType fonts and decodes its WebAssembly without fetch", () => {
    const files = join(WEB, "src/invoice-files/documents.ts");
    // An application entry exports nothing; it starts things, as the page's main module does.
    const output = buildEntry(`import { downloadOwnPDF } from ${JSON.stringify(files)};\nObject.assign(globalThis, { downloadOwnPDF });\n`);
    const chunks = output.filter((item) => item.type === "chunk");
    const entry = chunks.find((chunk) => chunk.isEntry)!;
    const startup = [entry, ...chunks.filter((chunk) => entry.imports.includes(chunk.fileName))];
    for (const chunk of startup) expect(chunk.code).not.toContain(ENGINE_MARK);
    const engine = chunks.find((chunk) => chunk.code.includes(ENGINE_MARK))!;
    expect(entry.dynamicImports).toContain(engine.fileName);
    // Only the streaming path stays, and it never fetches a data: URI.
    expect([...engine.code.matchAll(/credentials:.same-origin./gu)]).toHaveLength(1);
    const fonts = output.filter((item) => item.type === "asset" && item.fileName.endsWith(".ttf")).map((item) => item.fileName);
    expect(fonts).toEqual([expect.stringMatching(/Inter-Regular.*\.ttf$/u), expect.stringMatching(/Inter-SemiBold.*\.ttf$/u)]);
  }, 120_000);

  it.skipIf(!existsSync(join(DIST, "index.html")))("is not in the application's start-up bundle", () => {
    const page = readFileSync(join(DIST, "index.html"), "utf8");
    const startup = [...page.matchAll(/<(?:script[^>]*\ssrc|link[^>]*rel="modulepreload"[^>]*\shref)="\/([^"]+\.js)"/gu)].map(
      (match) => match[1]!,
    );
    expect(startup.length).toBeGreaterThan(0);
    for (const file of startup) expect(readFileSync(join(DIST, file), "utf8")).not.toContain(ENGINE_MARK);
  });
});
