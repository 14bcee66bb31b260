// Requests per second and p99 latency of "ping" and "tools/list" (the 27-tool list) at 1 and 64
// concurrent clients without keep-alive, for the Korvane MCP server (korvane-mcp-harness) and for
// a server on the official TypeScript SDK serving the same list, side by side with their ratio;
// plus the resident memory of both servers under that load.
// Usage: node bench/mcp/bench.mjs [build/bin/korvane-mcp-harness]
// Environment: BENCH_REQUESTS_1 (default 1000), BENCH_REQUESTS_64 (default 4000).
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const harness = process.argv[2] ?? join(here, "../../build/bin/korvane-mcp-harness");
const counts = { 1: Number(process.env.BENCH_REQUESTS_1 ?? 1000), 64: Number(process.env.BENCH_REQUESTS_64 ?? 4000) };

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

function launch(command, args) {
  const child = spawn(command, args, { stdio: ["pipe", "pipe", "inherit"] });
  const port = new Promise((resolve) => createInterface({ input: child.stdout }).once("line", (l) => resolve(Number(l))));
  return { child, port };
}

function post(port, token, body) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const req = request(
      {
        host: "127.0.0.1",
        port,
        path: "/mcp",
        method: "POST",
        agent: false,
        headers: {
          Host: `127.0.0.1:${port}`,
          Authorization: `Bearer ${token}`,
          "Content-Type": "application/json",
          Accept: "application/json, text/event-stream",
          "MCP-Protocol-Version": "2025-06-18",
          Connection: "close",
        },
      },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => {
          if (res.statusCode !== 200) reject(new Error(`status ${res.statusCode}`));
          else resolve({ ns: Number(process.hrtime.bigint() - started), text: Buffer.concat(chunks).toString() });
        });
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

function rss(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+)`))?.[1] ?? 0);
  return { rss: kb("VmRSS"), hwm: kb("VmHWM") };
}

async function load(port, token, method, concurrency, pid) {
  const body = JSON.stringify({ jsonrpc: "2.0", id: 1, method });
  const total = counts[concurrency];
  const latencies = [];
  let next = 0;
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, rss(pid).rss)), 50);
  const started = process.hrtime.bigint();
  await Promise.all(
    Array.from({ length: concurrency }, async () => {
      while (next < total) {
        next++;
        latencies.push((await post(port, token, body)).ns);
      }
    }),
  );
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  clearInterval(sampler);
  latencies.sort((a, b) => a - b);
  return { rps: total / seconds, p99: latencies[Math.floor(latencies.length * 0.99)] / 1e6, peakKb: peak };
}

const dir = mkdtempSync(join(tmpdir(), "korvane-bench-"));
const korvane = launch(harness, ["--port", String(await freePort()), "--dir", dir]);
let sdk;
try {
  const kPort = await korvane.port;
  const token = JSON.parse(readFileSync(join(dir, "mcp.json"), "utf8")).token;
  const listed = JSON.parse((await post(kPort, token, JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/list" }))).text);
  const tools = listed.result.tools;
  writeFileSync(join(dir, "tools.json"), JSON.stringify(tools));
  sdk = launch(process.execPath, [join(here, "sdk_server.mjs"), String(await freePort()), token, join(dir, "tools.json")]);
  const sPort = await sdk.port;

  console.log(`tools/list: ${tools.length} tools, ${JSON.stringify(tools).length} bytes`);
  console.log("method      clients  korvane req/s  p99 ms   sdk req/s  p99 ms   req/s ratio  p99 ratio");
  for (const method of ["ping", "tools/list"]) {
    for (const concurrency of [1, 64]) {
      const k = await load(kPort, token, method, concurrency, korvane.child.pid);
      const s = await load(sPort, token, method, concurrency, sdk.child.pid);
      console.log(
        `${method.padEnd(11)} ${String(concurrency).padStart(7)}  ${k.rps.toFixed(0).padStart(13)}  ${k.p99.toFixed(2).padStart(6)}` +
          `  ${s.rps.toFixed(0).padStart(10)}  ${s.p99.toFixed(2).padStart(6)}  ${(k.rps / s.rps).toFixed(2).padStart(11)}` +
          `  ${(k.p99 / s.p99).toFixed(2).padStart(9)}`,
      );
    }
  }
  const km = rss(korvane.child.pid), sm = rss(sdk.child.pid);
  console.log(`memory: korvane RSS ${km.rss} kB (peak ${km.hwm} kB), sdk RSS ${sm.rss} kB (peak ${sm.hwm} kB)`);
} finally {
  korvane.child.stdin.end();
  sdk?.child.kill();
  await new Promise((r) => (korvane.child.exitCode !== null ? r() : korvane.child.once("exit", r)));
  rmSync(dir, { recursive: true, force: true });
}
