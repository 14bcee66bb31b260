// Serves the built page of engine-dependent cases over loopback and runs it in a real WebKitGTK view.
// Exits 0 only when every case gives the value the product relies on.
//   node run.mjs <WebKitGTK host binary> <built page directory>
import { spawn } from "node:child_process";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

const [host, page] = process.argv.slice(2);
if (!host || !page) {
  process.stderr.write("usage: node run.mjs <WebKitGTK host binary> <built page directory>\n");
  process.exit(2);
}
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const server = createServer(async (request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/u, "");
  try {
    const body = await readFile(join(page, path === "/" ? "index.html" : path));
    response.writeHead(200, { "content-type": TYPES[extname(path)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));

const output = await new Promise((resolve) => {
  const child = spawn(host, [`http://127.0.0.1:${server.address().port}/index.html`, join(import.meta.dirname, "read.js")], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.on("data", (chunk) => (out += chunk));
  child.on("error", (error) => resolve({ error: `cannot start ${host}: ${error.message}` }));
  child.on("exit", (code) => {
    try {
      resolve(code === 0 ? JSON.parse(out) : { error: `the host exited with ${code}` });
    } catch {
      resolve({ error: `unreadable result: ${out}` });
    }
  });
});
server.close();
const failures = output.error !== undefined ? [output.error] : output.mismatches;
for (const failure of failures) process.stderr.write(`FAILED: ${failure}\n`);
process.exit(failures.length === 0 ? 0 : 1);
