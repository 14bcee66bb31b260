// Added latency of korvane-mcp per `ping` versus a direct HTTP request to the same server, and the
// bridge's peak memory. Run on demand:
//   node bench/bridge/ping.mjs build/bin/korvane-mcp [count]
import { spawn } from "node:child_process";
import { copyFileSync, chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const [bridgeBinary, countText = "500"] = process.argv.slice(2);
if (!bridgeBinary) throw new Error("usage: ping.mjs <korvane-mcp> [count]");
const count = Number(countText);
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

const work = mkdtempSync(join(tmpdir(), "korvane-bench-"));
try {
  const bridge = join(work, "korvane-mcp");  // alone: nothing to launch
  copyFileSync(bridgeBinary, bridge);
  chmodSync(bridge, 0o755);
  writeFileSync(join(work, "mcp.json"), JSON.stringify({ token, port, settings: { enabled: true } }));

  for (let i = 0; i < 20; i++) await direct(i);  // warm up
  let started = process.hrtime.bigint();
  for (let i = 0; i < count; i++) await direct(i);
  const directNs = Number(process.hrtime.bigint() - started) / count;

  const child = spawn(bridge, [], { env: { KORVANE_MCP_DIR: work }, stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const viaBridge = async (id) => {
    child.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", id, method: "ping" })}\n`);
    const { value } = await lines.next();
    if (!value.includes('"result"')) throw new Error(`unexpected line ${value}`);
  };
  for (let i = 0; i < 20; i++) await viaBridge(i);
  started = process.hrtime.bigint();
  for (let i = 0; i < count; i++) await viaBridge(i);
  const bridgeNs = Number(process.hrtime.bigint() - started) / count;
  const peak = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child.pid}/status`, "utf8"))?.[1];
  child.stdin.end();
  await new Promise((resolve) => child.on("exit", resolve));

  console.log(`ping, ${count} sequential requests`);
  console.log(`  direct HTTP:        ${(directNs / 1e3).toFixed(1)} µs per request`);
  console.log(`  through korvane-mcp: ${(bridgeNs / 1e3).toFixed(1)} µs per request`);
  console.log(`  ratio bridge/direct: ${(bridgeNs / directNs).toFixed(2)}`);
  console.log(`  bridge peak memory (VmHWM): ${peak} kB`);
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
}
