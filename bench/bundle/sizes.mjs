// The start-up bundle: the entry chunk (the script index.html loads), the chunks it pulls in at
// start, and every asset the program embeds, raw and Brotli-compressed as they are embedded.
// Usage: node bench/bundle/sizes.mjs [dist]
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const dist = process.argv[2] ?? "dist";
const files = (dir) =>
  readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
// The embedder's quality for files of this size (large ones get a quicker level).
const compressed = (bytes) =>
  brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: bytes.length <= 256 * 1024 ? 11 : bytes.length <= 1024 * 1024 ? 10 : 9, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }).length;
const kb = (n) => `${(n / 1024).toFixed(1)} kB`;

const html = readFileSync(join(dist, "index.html"), "utf8");
const entry = /<script[^>]*type="module"[^>]*src="\/?([^"]+)"/.exec(html)?.[1];
const preloaded = [...html.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="\/?([^"]+)"/g)].map((m) => m[1]);
const all = files(dist);
let raw = 0, packed = 0;
const rows = all.map((path) => {
  const bytes = readFileSync(path);
  const c = compressed(bytes);
  raw += bytes.length;
  packed += c;
  return { name: relative(dist, path), raw: bytes.length, packed: c };
});
const show = (name) => {
  const row = rows.find((r) => r.name === name);
  return row ? `${name}: ${kb(row.raw)} raw, ${kb(row.packed)} compressed` : `${name}: not found`;
};
console.log(`entry chunk   ${entry ? show(entry) : "no module script in index.html"}`);
for (const chunk of preloaded) console.log(`preloaded     ${show(chunk)}`);
console.log(`chunks        ${rows.filter((r) => r.name.endsWith(".js")).length} scripts in ${dist}`);
console.log(`all embedded  ${rows.length} files: ${kb(raw)} raw, ${kb(packed)} compressed (target ≤ 2048 kB compressed)`);
