// Serves the built widget gallery over loopback HTTP and measures its layout in a real WebKitGTK view,
// one gallery state at a time, in both themes and palettes.
//   node run.mjs <kit_layout_test binary> <built gallery directory>
import { spawn } from "node:child_process";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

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
];
const LOOKS = ["theme=light&palette=mist", "theme=dark&palette=paper"];

const measure = (url) =>
  new Promise((resolve) => {
    const child = spawn(host, [url, script, "1200", "900"], { stdio: ["ignore", "pipe", "inherit"] });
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

const failures = [];
for (const look of LOOKS)
  for (const [check, state] of CASES) {
    const url = `${origin}/index.html?${look}&${state}#${check}`;
    for (const problem of await measure(url)) failures.push(`${check} (${look}&${state}): ${problem}`);
  }
server.close();
for (const failure of failures) process.stderr.write(`FAILED: ${failure}\n`);
process.exit(failures.length === 0 ? 0 : 1);
