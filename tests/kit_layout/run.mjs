// Serves the built widget gallery over loopback HTTP and measures its layout in a real WebKitGTK view,
// one gallery state at a time, in both themes and palettes.
//   node run.mjs <kit_layout_test binary> <built gallery directory>
import { spawn } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { decodePng } from "../e2e/png.mjs";

const [host, gallery] = process.argv.slice(2);
if (!host || !gallery) {
  process.stderr.write("usage: node run.mjs <kit_layout_test binary> <built gallery directory>\n");
  process.exit(2);
}
const script = join(import.meta.dirname, "measure.js");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".svg": "image/svg+xml", ".png": "image/png" };

const server = createServer(async (request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/u, "");
  try {
    const body = await readFile(join(gallery, path === "/" ? "index.html" : path));
    response.writeHead(200, { "content-type": TYPES[extname(path)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// Each check with the gallery state it measures.
const CASES = [
  ["dialogs", "section=popups&open=dialog"],
  ["dialogs", "section=popups&open=alert"],
  ["select", "section=widgets&open=select"],
  ["select", "section=widgets&open=select-sm"],
  ["split", "section=widgets"],
  ["settings", "section=lists"],
  ["lists", "section=lists"],
  ["toasts", "section=widgets&toast=1"],
  ["menu", "section=popups&open=menu"],
  ["ink", "section=widgets"],
];
const LOOKS = ["theme=light&palette=mist", "theme=dark&palette=paper"];

const measure = (url, snapshot) =>
  new Promise((resolve) => {
    const args = [url, script, "1200", "900", ...(snapshot ? [snapshot] : [])];
    const child = spawn(host, args, { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    child.on("error", (error) => resolve([`cannot start ${host}: ${error.message}`]));
    child.on("exit", (code) => {
      try {
        resolve(code === 0 ? JSON.parse(out) : [`the host exited with ${code}`]);
      } catch {
        resolve([`unreadable result: ${out}`]);
      }
    });
  });

// Drawn ink over the coverage of the glyphs' own outlines, per text role and weight. A rasteriser that
// inks light text heavier than dark text (or the other way round) puts one theme outside this band while
// the other stays in it, so the same weight no longer reads the same in both.
const INK_BAND = [0.8, 1.2];
const luma = (css) => {
  const [r, g, b] = css.match(/[\d.]+/gu).map(Number);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
function inkOf(image, sample) {
  const [ink, ground] = [luma(sample.color), luma(sample.ground)];
  let sum = 0;
  for (let y = Math.ceil(sample.y) + 1; y < Math.floor(sample.y + sample.height) - 1; y++)
    for (let x = Math.ceil(sample.x) + 1; x < Math.floor(sample.x + sample.width) - 1; x++) {
      const at = (y * image.width + x) * image.channels;
      const [r, g, b] = image.pixels.subarray(at, at + 3);
      sum += (0.2126 * r + 0.7152 * g + 0.0722 * b - ground) / (ink - ground);
    }
  return sum;
}
async function measureInk(url) {
  const dir = await mkdtemp(join(tmpdir(), "kit-ink-"));
  try {
    const snapshot = join(dir, "view.png");
    const result = await measure(url, snapshot);
    if (Array.isArray(result)) return result;
    const image = decodePng(await readFile(snapshot));
    const problems = [...result.problems];
    const byName = new Map(result.samples.map((sample) => [sample.name, sample]));
    for (const sample of result.samples) {
      const reference = byName.get(`${sample.name} coverage`);
      if (!reference) continue;
      const ratio = inkOf(image, sample) / inkOf(image, reference);
      if (!(ratio >= INK_BAND[0] && ratio <= INK_BAND[1]))
        problems.push(`“${sample.name}” text inks ${ratio.toFixed(2)} times its glyphs' coverage (${INK_BAND.join("…")} expected)`);
    }
    return problems;
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

const failures = [];
for (const look of LOOKS)
  for (const [check, state] of CASES) {
    const url = `${origin}/index.html?${look}&${state}#${check}`;
    const problems = check === "ink" ? await measureInk(url) : await measure(url);
    for (const problem of problems) failures.push(`${check} (${look}&${state}): ${problem}`);
  }
server.close();
for (const failure of failures) process.stderr.write(`FAILED: ${failure}\n`);
process.exit(failures.length === 0 ? 0 : 1);
