// @vitest-environment node
// The built web UI: the schema library and the tool modules are fetched only when MCP is switched
// on, never with the start-up bundle.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const dist = resolve(import.meta.dirname, "../../../dist");
const built = existsSync(join(dist, "index.html"));

// Text that only the schema library and the tool definitions carry.
const ZOD_MARKER = "jitless";
const TOOLS_MARKER = "The active company's saved customers in Korvane";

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
  it("holds neither the schema library nor the agent tools", () => {
    const html = readFileSync(join(dist, "index.html"), "utf8");
    const entry = /<script[^>]+src="\/assets\/([^"]+\.js)"/u.exec(html)?.[1];
    expect(entry).toBeDefined();
    const startup = staticClosure(entry!);
    for (const file of startup) {
      const text = readFileSync(join(dist, "assets", file), "utf8");
      expect(text.includes(ZOD_MARKER), `${file} holds the schema library`).toBe(false);
      expect(text.includes(TOOLS_MARKER), `${file} holds the agent tools`).toBe(false);
    }
    const lazy = readdirSync(join(dist, "assets")).filter((file) => file.endsWith(".js") && !startup.has(file));
    const toolChunks = lazy.filter((file) => readFileSync(join(dist, "assets", file), "utf8").includes(TOOLS_MARKER));
    // Once the bridge is in the page, its tools live in a chunk of their own.
    if (readFileSync(join(dist, "assets", entry!), "utf8").includes("mcp:call") || toolChunks.length > 0)
      expect(toolChunks.length).toBeGreaterThan(0);
  });
});
