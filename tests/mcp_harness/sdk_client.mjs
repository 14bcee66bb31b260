// The official MCP TypeScript SDK client against the real server in korvane-mcp-harness:
// Streamable HTTP transport with the bearer token from mcp.json.
// Usage: node sdk_client.mjs <path of korvane-mcp-harness>
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const harness = process.argv[2];
assert.ok(harness, "usage: node sdk_client.mjs <korvane-mcp-harness>");

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function startHarness(port, dir) {
  const child = spawn(harness, ["--port", String(port), "--dir", dir], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const bound = new Promise((resolve, reject) => {
    lines.once("line", (line) => resolve(Number(line)));
    child.once("exit", (code) => reject(new Error(`harness exited with ${code}`)));
  });
  return { child, bound };
}

function connect(port, token) {
  const client = new Client({ name: "sdk-test", version: "1.0.0" });
  const transport = new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  return { client, transport };
}

function textOf(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
}

const dir = mkdtempSync(join(tmpdir(), "korvane-sdk-"));
const { child, bound } = startHarness(await freePort(), dir);
try {
  const port = await bound;
  const state = JSON.parse(readFileSync(join(dir, "mcp.json"), "utf8"));
  assert.equal(state.port, port);
  assert.match(state.token, /^[0-9a-f]{64}$/);

  const { client, transport } = connect(port, state.token);
  await client.connect(transport);
  assert.equal(client.getServerVersion().name, "korvane");
  assert.equal(client.getServerVersion().version, "0.1.0");
  assert.match(client.getInstructions(), /^Korvane manages GİB e-Arşiv invoices/);

  const { tools } = await client.listTools();
  assert.equal(tools.length, 27);
  assert.ok(tools.some((t) => t.name === "echo"));
  for (const tool of tools) assert.equal(tool["x-korvane"], undefined);

  const echoed = await client.callTool({ name: "echo", arguments: { text: "merhaba dünya" } });
  assert.notEqual(echoed.isError, true);
  assert.deepEqual(JSON.parse(textOf(echoed)), { text: "merhaba dünya" });

  const invalid = await client.callTool({ name: "echo", arguments: { text: 5 } });
  assert.equal(invalid.isError, true);
  const { error } = JSON.parse(textOf(invalid));
  assert.equal(error.code, "invalid-input");
  assert.deepEqual(error.fields, { text: "Metin olmalı." });

  const missing = await client.callTool({ name: "echo", arguments: {} });
  assert.equal(JSON.parse(textOf(missing)).error.fields.text, "Bu alan gerekli.");

  const slow = await client.callTool({ name: "slow", arguments: { ms: 50 } });
  assert.equal(textOf(slow), "slept 50 ms");

  await client.close();

  // A client with a wrong token cannot even initialise.
  const intruder = connect(port, "0".repeat(64));
  await assert.rejects(intruder.client.connect(intruder.transport));
  console.log("sdk client: ok");
} finally {
  child.stdin.end();
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
  rmSync(dir, { recursive: true, force: true });
}
