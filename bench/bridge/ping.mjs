// Added latency of korvane-mcp per `ping` versus a direct HTTP request to the same server, the two
// interleaved request by request so that both see the same load; medians per run, each run with a
// bridge process of its own, then the median of the runs and their spread, and the bridge's peak
// memory. Run on demand:
//   node bench/bridge/ping.mjs build/bin/korvane-mcp [count per run] [runs]
import { spawn } from "node:child_process";
import { copyFileSync, chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const [bridgeBinary, countText = "2000", runsText = "5"] = process.argv.slice(2);
if (!bridgeBinary) throw new Error("usage: ping.mjs <korvane-mcp> [count per run] [runs]");
const count = Number(countText);
const runs = Number(runsText);
const token = "b".repeat(64);

// The cheapest server that answers like the main program does for ping.
const server = createServer((req, res) => {
  const chunks = [];
  req.on("data", (chunk) => chunks.push(chunk));
  req.on("end", () => {
    const message = JSON.parse(Buffer.concat(chunks).toString("utf8"));
    const body = JSON.stringify({ jsonrpc: "2.0", id: message.id, result: {} });
    res.writeHead(200, { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) });
    res.end(body);
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const port = server.address().port;

function direct(id) {
  return new Promise((resolve, reject) => {
    const body = JSON.stringify({ jsonrpc: "2.0", id, method: "ping" });
    const req = request(
      { host: "127.0.0.1", port, path: "/mcp", method: "POST", agent: false,
        headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}`, Connection: "close",
                   "Content-Length": Buffer.byteLength(body) } },
      (res) => { res.resume(); res.on("end", resolve); },
    );
    req.on("error", reject);
    req.end(body);
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const us = (ns) => (ns / 1e3).toFixed(1);

// One bridge process, `count` pings each way; medians in nanoseconds and the bridge's peak memory.
async function run(bridge, work) {
  const child = spawn(bridge, [], { env: { KORVANE_MCP_DIR: work }, stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const viaBridge = async (id) => {
    child.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", id, method: "ping" })}\n`);
    const { value } = await lines.next();
    if (!value.includes('"result"')) throw new Error(`unexpected line ${value}`);
  };
  const timed = async (fn, i) => {
    const started = process.hrtime.bigint();
    await fn(i);
    return Number(process.hrtime.bigint() - started);
  };
  for (let i = 0; i < 20; i++) await direct(i), await viaBridge(i);  // warm up
  const directNs = [], bridgeNs = [];
  for (let i = 0; i < count; i++) {
    directNs.push(await timed(direct, i));
    bridgeNs.push(await timed(viaBridge, i));
  }
  const peak = Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child.pid}/status`, "utf8"))?.[1]);
  child.stdin.end();
  await new Promise((resolve) => child.on("exit", resolve));
  const d = median(directNs), b = median(bridgeNs);
  return { direct: d, bridge: b, added: b - d, peak };
}

const work = mkdtempSync(join(tmpdir(), "korvane-bench-"));
try {
  const bridge = join(work, "korvane-mcp");  // alone: nothing to launch
  copyFileSync(bridgeBinary, bridge);
  chmodSync(bridge, 0o755);
  const state = join(work, "mcp.json");
  writeFileSync(state, JSON.stringify({ token, port, settings: { enabled: true } }));
  // The main program writes mcp.json once when its server starts, mostly long before an agent
  // asks: the bridge keeps its reading only of a file that has not changed for 2 s.
  await new Promise((resolve) => setTimeout(resolve, 2100));

  console.log(`ping, ${runs} runs of ${count} sequential requests each way, interleaved; medians per run`);
  const results = [];
  for (let r = 0; r < runs; r++) {
    const result = await run(bridge, work);
    results.push(result);
    console.log(`  run ${r + 1}: direct ${us(result.direct)} µs, through korvane-mcp ${us(result.bridge)} µs, ` +
                `added ${us(result.added)} µs`);
  }
  const added = results.map((r) => r.added);
  const d = median(results.map((r) => r.direct)), b = median(results.map((r) => r.bridge));
  console.log(`  direct HTTP:         ${us(d)} µs per request (median of the runs)`);
  console.log(`  through korvane-mcp: ${us(b)} µs per request (median of the runs)`);
  console.log(`  added by the bridge: ${us(median(added))} µs (target ≤ 150 µs), ` +
              `runs from ${us(Math.min(...added))} to ${us(Math.max(...added))} µs; ratio ${(b / d).toFixed(2)}`);
  console.log(`  bridge peak memory (VmHWM): ${Math.max(...results.map((r) => r.peak))} kB`);
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
