// The first answers through korvane-mcp when Korvane is not running: from the agent client's spawn
// of the bridge (which starts "Korvane --background --for-mcp" and waits for its server) until the
// answer to `initialize`, then to `tools/list`. Beside it the floor: the same program started
// directly with the same arguments, until its server answers `tools/list` over HTTP to a client
// that learns the port the moment mcp.json names it. Each start has a fresh home with MCP switched
// on, a private session bus and an unlocked keyring; the two alternate start by start. The homes
// are those of a user who ran Korvane before: each gets the tool list the program keeps beside
// mcp.json, taken from a first start that is not counted.
// A second bridge binary beside Korvane (a copy of an older build, say) is timed in the same
// alternation for comparison.
// Usage: node bench/bridge/cold.mjs <build dir> [runs] [other bridge]   (needs a display: bench/bridge/run brings one)
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, watch, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { freePort, startKeyring, startPrivateBus } from "../../tests/e2e/webdriver.mjs";

const [buildDir, runsText = "7", otherBridge] = process.argv.slice(2);
if (!buildDir) throw new Error("usage: cold.mjs <build dir> [runs]");
const runs = Number(runsText);
const korvane = join(buildDir, "bin", "Korvane");
const bridgeBinary = join(buildDir, "bin", "korvane-mcp");
const token = "c".repeat(64);
let remembered;  // mcp-tools.json as the uncounted first start left it
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function freshHome() {
  const home = mkdtempSync(join(tmpdir(), "korvane-bench-cold-"));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_RUNTIME_DIR: join(home, "run"),
    WEBKIT_DISABLE_DMABUF_RENDERER: "1",
    NO_AT_BRIDGE: "1",
    GDK_BACKEND: "x11",
  };
  delete env.KORVANE_MCP_DIR;
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  const dataDir = join(env.XDG_DATA_HOME, "com.melvot.korvane");
  mkdirSync(dataDir, { recursive: true });
  const port = await freePort();
  writeFileSync(join(dataDir, "mcp.json"), JSON.stringify({
    token, port: null, settings: { enabled: true, allowActions: false, port, showInMenuBar: true },
  }, null, 2));
  if (remembered) writeFileSync(join(dataDir, "mcp-tools.json"), remembered);
  const bus = await startPrivateBus(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  startKeyring(env);
  return { home, env, dataDir, bus };
}

// Korvane processes of that home, however they were started (the bridge detaches its start).
function programsOf(home) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== korvane) continue;
      if (readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(`HOME=${home}`)) found.push(Number(entry));
    } catch {
      // Gone, or not ours.
    }
  }
  return found;
}

async function cleanUp({ home, bus }) {
  const alive = (pid) => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  let pids = programsOf(home);
  for (const pid of pids) process.kill(pid, "SIGTERM");
  for (const deadline = Date.now() + 3000; Date.now() < deadline && pids.some(alive); ) await sleep(20);
  for (const pid of pids.filter(alive)) process.kill(pid, "SIGKILL");
  // Its web processes end with it.
  await sleep(200);
  await bus.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
}

function post(port, body) {
  return new Promise((resolve, reject) => {
    const req = request(
      { host: "127.0.0.1", port, path: "/mcp", method: "POST", agent: false,
        headers: { "Content-Type": "application/json", Accept: "application/json, text/event-stream",
                   Authorization: `Bearer ${token}`, "Content-Length": Buffer.byteLength(body) } },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString("utf8") }));
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

// The floor: Korvane started directly; its server's first tools/list answer.
async function direct() {
  const home = await freshHome();
  try {
    const file = join(home.dataDir, "mcp.json");
    const portNow = () => {
      try {
        return JSON.parse(readFileSync(file, "utf8")).port;
      } catch {
        return null;
      }
    };
    let wake;
    const watcher = watch(home.dataDir, () => wake?.());
    const started = nowMs();
    const child = spawn(korvane, ["--background", "--for-mcp"], { env: home.env, stdio: "ignore" });
    child.unref();
    try {
      for (const deadline = started + 20000; nowMs() < deadline; ) {
        const port = portNow();
        if (typeof port === "number") {
          const answer = await post(port, '{"jsonrpc":"2.0","id":1,"method":"tools/list"}').catch(() => null);
          if (answer?.status === 200 && answer.body.includes('"tools"')) {
            const ms = nowMs() - started;
            await sleep(300);  // for the page's own start to keep its list
            try {
              remembered ??= readFileSync(join(home.dataDir, "mcp-tools.json"));
            } catch {
              // An older program keeps none.
            }
            return ms;
          }
        }
        await new Promise((resolve) => {
          wake = resolve;
          setTimeout(resolve, 5);
        });
      }
      throw new Error("Korvane's server did not answer within 20 s");
    } finally {
      watcher.close();
    }
  } finally {
    await cleanUp(home);
  }
}

// Through the bridge: spawn, initialize at once, then tools/list.
async function throughBridge(binary = bridgeBinary) {
  const home = await freshHome();
  try {
    const started = nowMs();
    const child = spawn(binary, [], { env: home.env, stdio: ["pipe", "pipe", "inherit"] });
    const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
    const ask = async (message) => {
      child.stdin.write(`${JSON.stringify(message)}\n`);
      const { value } = await lines.next();
      if (!value?.includes('"result"')) throw new Error(`unexpected answer ${value}`);
      return nowMs() - started;
    };
    const initialized = await ask({ jsonrpc: "2.0", id: 1, method: "initialize",
      params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "bench", version: "1" } } });
    child.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" })}\n`);
    const listed = await ask({ jsonrpc: "2.0", id: 2, method: "tools/list" });
    child.stdin.end();
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
    return { initialized, listed };
  } finally {
    await cleanUp(home);
  }
}

console.log(`cold start through korvane-mcp, Korvane not running: ${runs} starts each, alternating with Korvane started directly`);
await direct();  // warms the page cache of the program's files, not counted
const bridged = [], floor = [], other = [];
for (let i = 0; i < runs; i++) {
  const b = await throughBridge();
  const d = await direct();
  bridged.push(b);
  floor.push(d);
  let also = "";
  if (otherBridge) {
    const o = await throughBridge(otherBridge);
    other.push(o);
    also = `; ${otherBridge}: initialize ${o.initialized.toFixed(0)} ms`;
  }
  console.log(`  run ${i + 1}: through the bridge initialize ${b.initialized.toFixed(0)} ms, tools/list ` +
              `${b.listed.toFixed(0)} ms; Korvane alone, its server's first tools/list ${d.toFixed(0)} ms${also}`);
}
const first = median(bridged.map((b) => b.initialized));
const listed = median(bridged.map((b) => b.listed));
const alone = median(floor);
console.log(`  first answer through the bridge: ${first.toFixed(0)} ms from spawn (target ≤ 600 ms); tools/list ${listed.toFixed(0)} ms`);
console.log(`  floor, the program's own server up: ${alone.toFixed(0)} ms; the bridge adds ${(first - alone).toFixed(0)} ms ` +
            `(ratio ${median(bridged.map((b, i) => b.initialized / floor[i])).toFixed(2)}×, medians of ${runs})`);
if (otherBridge) {
  console.log(`  ${otherBridge}: first answer ${median(other.map((o) => o.initialized)).toFixed(0)} ms ` +
              `(this bridge / that one ${median(bridged.map((b, i) => b.initialized / other[i].initialized)).toFixed(2)}×)`);
}
