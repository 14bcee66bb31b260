// The MCP endpoint against its peer and its floor, in one run: Korvane's server
// (korvane-mcp-harness), a server on the official TypeScript SDK serving the same tool list, and
// the floor (mcp_floor: the least an HTTP server on this loopback can do, answering a fixed body
// of the same size as Korvane's answer). "ping" and "tools/list", a new connection per request
// and keep-alive, at 1 and 64 clients; after one unmeasured pass, each case is run ROUNDS times,
// servers alternating, and the median of the rounds is printed, beside the targets. The load comes from mcp_load (C++), so the
// client's own cost stays small.
// Usage: node bench/mcp/bench.mjs BUILD_DIR
// Environment: BENCH_REQUESTS_1 (default 2000), BENCH_REQUESTS_64 (default 6000), BENCH_ROUNDS (5).
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const build = process.argv[2] ?? join(here, "../../build");
const harness = join(build, "bin/korvane-mcp-harness");
const loader = join(build, "bench/mcp_load");
const floorServer = join(build, "bench/mcp_floor");
const counts = { 1: Number(process.env.BENCH_REQUESTS_1 ?? 2000), 64: Number(process.env.BENCH_REQUESTS_64 ?? 6000) };
const rounds = Number(process.env.BENCH_ROUNDS ?? 5);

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

// [requests per second, median ms, p99 ms, body bytes]
function load(port, token, body, clients, mode) {
  const out = execFileSync(loader, [port, token, body, clients, Math.max(counts[clients], clients), mode], {
    encoding: "utf8",
  });
  return out.trim().split(" ").map(Number);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function pss(pid) {
  try {
    return Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

const dir = mkdtempSync(join(tmpdir(), "korvane-bench-"));
const korvane = launch(harness, ["--port", String(await freePort()), "--dir", dir]);
let sdk, floor;
try {
  const kPort = await korvane.port;
  const token = JSON.parse(readFileSync(join(dir, "mcp.json"), "utf8")).token;
  const bodies = { ping: '{"jsonrpc":"2.0","id":1,"method":"ping"}', "tools/list": '{"jsonrpc":"2.0","id":1,"method":"tools/list"}' };
  // The floor answers bodies of exactly the size Korvane answers.
  const answers = {};
  for (const method of Object.keys(bodies)) {
    const reply = await fetch(`http://127.0.0.1:${kPort}/mcp`, {
      method: "POST",
      headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json", "MCP-Protocol-Version": "2025-06-18" },
      body: bodies[method],
    });
    const text = await reply.text();
    answers[method] = text;
    writeFileSync(join(dir, `${method.replace("/", "_")}.json`), text);
  }
  const tools = JSON.parse(answers["tools/list"]).result.tools;
  writeFileSync(join(dir, "tools.json"), JSON.stringify(tools));
  sdk = launch(process.execPath, [join(here, "sdk_server.mjs"), String(await freePort()), token, join(dir, "tools.json")]);
  floor = launch(floorServer, [join(dir, "ping.json"), join(dir, "tools_list.json")]);
  const servers = { korvane: await kPort, sdk: await sdk.port, floor: await floor.port };
  const pids = { korvane: korvane.child.pid, sdk: sdk.child.pid, floor: floor.child.pid };

  console.log(`tools/list: ${tools.length} tools, answer ${answers["tools/list"].length} bytes; ping answer ${answers.ping.length} bytes`);
  console.log(`medians of ${rounds} rounds, servers alternating; requests per case: ${counts[1]} at 1 client, ${counts[64]} at 64`);
  console.log("method      conn   clients |  korvane req/s   p50 ms   p99 ms |   sdk req/s   p50 ms   p99 ms |  floor req/s   p50 ms   p99 ms | targets");
  const f = (x, w, d = 0) => x.toFixed(d).padStart(w);
  const cases = Object.keys(bodies).flatMap((method) =>
    ["close", "keep"].flatMap((mode) => [1, 64].map((clients) => ({ method, mode, clients }))),
  );
  // One unmeasured pass over every case and server first: without it whichever case comes first
  // also times the servers' first connections, page faults and allocator growth (the first case
  // read up to a fifth slower than the same case run later).
  for (const { method, mode, clients } of cases)
    for (const name of Object.keys(servers)) load(servers[name], token, bodies[method], clients, mode);
  for (const method of Object.keys(bodies)) {
    for (const mode of ["close", "keep"]) {
      for (const clients of [1, 64]) {
        const runs = { korvane: [], sdk: [], floor: [] };
        for (let r = 0; r < rounds; r++)
          for (const name of Object.keys(servers)) runs[name].push(load(servers[name], token, bodies[method], clients, mode));
        const m = {};
        for (const name of Object.keys(runs)) m[name] = [0, 1, 2].map((i) => median(runs[name].map((x) => x[i])));
        const [k, s, fl] = [m.korvane, m.sdk, m.floor];
        const target =
          clients === 1
            ? `p50 vs floor ${(k[1] / fl[1]).toFixed(2)}× (≤ 1.3×)`
            : `req/s vs sdk ${(k[0] / s[0]).toFixed(1)}× (≥ 10×), p99 vs sdk ${(k[2] / s[2]).toFixed(3)} (≤ 0.2)`;
        console.log(
          `${method.padEnd(11)} ${mode.padEnd(5)} ${f(clients, 8)} | ${f(k[0], 14)} ${f(k[1], 8, 3)} ${f(k[2], 8, 3)} |` +
            ` ${f(s[0], 11)} ${f(s[1], 8, 3)} ${f(s[2], 8, 3)} | ${f(fl[0], 12)} ${f(fl[1], 8, 3)} ${f(fl[2], 8, 3)} | ${target}`,
        );
      }
    }
  }
  console.log(`memory after the load (PSS): korvane ${pss(pids.korvane)} kB, sdk ${pss(pids.sdk)} kB, floor ${pss(pids.floor)} kB`);
} finally {
  korvane.child.stdin.end();
  sdk?.child.kill();
  floor?.child.kill();
  await new Promise((r) => (korvane.child.exitCode !== null ? r() : korvane.child.once("exit", r)));
  rmSync(dir, { recursive: true, force: true });
}
