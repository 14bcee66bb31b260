// @vitest-environment node
// Every source of a text the program shows (screens, the UI kit, the MCP tools, the native program
// and the bridge) is read as a user would read its strings: no back-vowel suffix after "Korvane" and
// no word of another desktop. Comments are left out; they are for developers.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { FOREIGN_DESKTOP_WORDS } from "./platform";

const ROOT = resolve(import.meta.dirname, "../../..");
const SHOWN_TEXT_SOURCES = ["web/src", "packages/ui/src", "src", "mcp-bridge/src"];
const SOURCE = /\.(?:tsx?|cpp|hpp|h)$/u;
const NOT_SHOWN = /\.test(?:-support)?\.tsx?$|_test\.|\/test-(?:utils|setup)|\/testing\//u;
// The table itself, and the key-cap icons of the UI kit, name the other desktop's keys on purpose.
const ALLOWED = new Set(["web/src/native/platform.ts", "packages/ui/src/kbd.tsx"]);

// "Korvane" ends in a front vowel: a suffix after it holds only e, i, ö, ü.
const SUFFIX = /Korvane[’'](\p{L}*)/gu;

function withoutComments(source: string): string {
  return source
    .replace(/\/\*[\s\S]*?\*\//gu, "")
    .split("\n")
    .filter((line) => !/^\s*\/\//u.test(line))
    .map((line) => line.replace(/\s\/\/\s.*$/u, ""))
    .join("\n");
}

// A word is matched whole ("Mac" is not in "Machine"); a key symbol anywhere.
const FOREIGN = FOREIGN_DESKTOP_WORDS.map(({ word }) =>
  /^\p{L}/u.test(word) ? { word, pattern: new RegExp(`(?<![\\p{L}\\p{N}_])${word}(?![\\p{L}\\p{N}_])`, "u") } : { word, pattern: new RegExp(word, "u") },
);

/** The lines of a source that a user could read wrongly, with what is wrong in each. */
function faults(source: string): string[] {
  return withoutComments(source)
    .split("\n")
    .flatMap((line) => {
      const found: string[] = [];
      for (const [whole, suffix] of line.matchAll(SUFFIX)) if (/[aıou]/u.test(suffix ?? "")) found.push(`${whole}: ${line.trim()}`);
      for (const { word, pattern } of FOREIGN) if (pattern.test(line)) found.push(`${word}: ${line.trim()}`);
      return found;
    });
}

function sources(dir: string): string[] {
  return readdirSync(join(ROOT, dir), { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && SOURCE.test(entry.name))
    .map((entry) => relative(ROOT, join(entry.parentPath, entry.name)))
    .filter((path) => !NOT_SHOWN.test(path) && !ALLOWED.has(path) && !path.includes("node_modules"));
}

describe("the shown texts' words", () => {
  it.each([
    ["Korvane’da MCP kapalı.", ["Korvane’da"]],
    ['"Korvane’yı aç"', ["Korvane’yı"]],
    ["Korvane'nın yolu", ["Korvane'nın"]],
    ["Korvane’daki Faturalar’da, Korvane’ya", ["Korvane’daki", "Korvane’ya"]],
    ["Korvane’de, Korvane’deki, Korvane’den, Korvane’ye, Korvane’yi, Korvane’yle, Korvane’nin, Korvane’in", []],
    ["Korvane's PDF", []],
    ["Şifre bu Mac’in Anahtar Zinciri’nde saklanır.", ["Mac", "Anahtar Zinciri"]],
    ['label: "Finder’da göster"', ["Finder"]],
    ["Sistem, macOS görünüm ayarını izler", ["macOS"]],
    ["Korvane’yi Dock’tan aç", ["Dock"]],
    ["<Kbd>⌘K</Kbd>", ["⌘"]],
    ["isMacPlatform() || MachineName || IS_MAC", []],
    ["// Command on macOS, Finder's reveal", []],
    ["const a = 1; // the Dock reopen", []],
    ["/* Spotlight\n   Mac */ const b = 2;", []],
  ])("%s", (source, expected) => {
    expect(faults(source).map((fault) => fault.slice(0, fault.indexOf(":")))).toEqual(expected);
  });

  it("no source of a shown text holds a back-vowel suffix after Korvane or another desktop's word", () => {
    const files = SHOWN_TEXT_SOURCES.flatMap(sources);
    // A moved folder would make this scan pass on nothing.
    expect(files).toEqual(expect.arrayContaining(["web/src/mcp/framework.ts", "src/tray/labels.cpp", "mcp-bridge/src/bridge.hpp"]));
    const found = files.flatMap((path) => faults(readFileSync(join(ROOT, path), "utf8")).map((fault) => `${path}: ${fault}`));
    expect(found).toEqual([]);
  });
});
