// @vitest-environment node
// The built web UI: what the first screen does not need is fetched on first use, never with the
// start-up bundle — the schema library and the tool modules only when MCP is switched on.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const dist = resolve(import.meta.dirname, "../../../dist");
const built = existsSync(join(dist, "index.html"));

// Text that only the schema library and the tool definitions carry.
const ZOD_MARKER = "jitless";
const TOOLS_MARKER = "The active company's saved customers in Korvane";
// What each piece kept out of the start carries, and nothing at start does.
const LATER_PIECES: readonly [piece: string, marker: string][] = [
  ["the schema library", ZOD_MARKER],
  ["the agent tools", TOOLS_MARKER],
  ["the PDF library", "Font family not registered"],
  ["the QR encoder", "toSJISFunc"],
  ["the editor", "Taslak GİB’de onay bekliyor"],
  ["the settings screen", "Açık kaynak lisansları"],
  ["the command palette", "Ne yapmak istiyorsun?"],
];

function staticClosure(entry: string): Set<string> {
  const seen = new Set<string>();
  const visit = (file: string) => {
    if (seen.has(file)) return;
    seen.add(file);
    const text = readFileSync(join(dist, "assets", file), "utf8");
    // Static imports only: `import(...)` is the on-demand loading this test is about.
    for (const match of text.matchAll(/(?:^|[;\s}])(?:import|export)\s*(?:[\w${},*\s]+from\s*)?["']\.\/([^"']+\.js)["']/gu))
      visit(match[1]!);
  };
  visit(entry);
  return seen;
}

describe.skipIf(!built)("the start-up bundle", () => {
  it("holds none of the pieces loaded on first use", () => {
    const html = readFileSync(join(dist, "index.html"), "utf8");
    const entry = /<script[^>]+src="\/assets\/([^"]+\.js)"/u.exec(html)?.[1];
    expect(entry).toBeDefined();
    const startup = staticClosure(entry!);
    for (const file of startup) {
      const text = readFileSync(join(dist, "assets", file), "utf8");
      for (const [piece, marker] of LATER_PIECES) expect(text.includes(marker), `${file} holds ${piece}`).toBe(false);
    }
    const lazy = readdirSync(join(dist, "assets")).filter((file) => file.endsWith(".js") && !startup.has(file));
    const toolChunks = lazy.filter((file) => readFileSync(join(dist, "assets", file), "utf8").includes(TOOLS_MARKER));
    // Once the bridge is in the page, its tools live in a chunk of their own.
    if (readFileSync(join(dist, "assets", entry!), "utf8").includes("mcp:call") || toolChunks.length > 0)
      expect(toolChunks.length).toBeGreaterThan(0);
  });
});
