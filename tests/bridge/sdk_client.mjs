// The official MCP TypeScript SDK's stdio client drives korvane-mcp against a Streamable HTTP
// server built from the SDK's own server classes (stateless, JSON answers, bearer token).
//
//   node sdk_client.mjs <korvane-mcp>                          own server with an `echo` tool
//   node sdk_client.mjs <korvane-mcp> --mcp-dir DIR [--tool NAME --arguments JSON]
//                                                              a server that already wrote DIR/mcp.json
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { z } from "zod";

const { positionals, values } = parseArgs({
  allowPositionals: true,
  options: { "mcp-dir": { type: "string" }, tool: { type: "string" }, arguments: { type: "string" } },
});
const [bridgeBinary] = positionals;
assert.ok(bridgeBinary, "usage: sdk_client.mjs <korvane-mcp> [--mcp-dir DIR --tool NAME --arguments JSON]");

function echoServer() {
  const server = new McpServer({ name: "echo-harness", version: "1.0.0" });
  server.registerTool(
    "echo",
    { description: "Gives the text back", inputSchema: { text: z.string() } },
    async ({ text }) => ({ content: [{ type: "text", text: `echo: ${text}` }] }),
  );
  return server;
}

// Stateless: a fresh server and transport per request, as the SDK's stateless examples do.
async function startHarness(token) {
  const http = createServer(async (req, res) => {
    if (req.headers.authorization !== `Bearer ${token}`) {
      res.writeHead(401, { "Content-Type": "application/json", "WWW-Authenticate": "Bearer" });
      res.end(JSON.stringify({ jsonrpc: "2.0", error: { code: -32600, message: "Unauthorized" } }));
      return;
    }
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const body = JSON.parse(Buffer.concat(chunks).toString("utf8"));
    const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
    const server = echoServer();
    res.on("close", () => {
      transport.close();
      server.close();
    });
    await server.connect(transport);
    await transport.handleRequest(req, res, body);
  });
  await new Promise((resolve) => http.listen(0, "127.0.0.1", resolve));
  return http;
}

const work = mkdtempSync(join(tmpdir(), "korvane-sdk-"));
let http;
try {
  // A copy of the bridge with no main program beside it: nothing can be launched from here.
  const bridge = join(work, "korvane-mcp");
  copyFileSync(bridgeBinary, bridge);
  chmodSync(bridge, 0o755);

  let mcpDir = values["mcp-dir"];
  if (!mcpDir) {
    const token = randomBytes(32).toString("hex");
    http = await startHarness(token);
    mcpDir = join(work, "state");
    const state = { token, port: http.address().port, settings: { enabled: true } };
    mkdirSync(mcpDir);
    writeFileSync(join(mcpDir, "mcp.json"), JSON.stringify(state, null, 2), { mode: 0o600 });
  }

  const client = new Client({ name: "korvane-sdk-test", version: "1.0.0" });
  const transport = new StdioClientTransport({ command: bridge, args: [], env: { KORVANE_MCP_DIR: mcpDir }, stderr: "inherit" });
  await client.connect(transport);

  const { tools } = await client.listTools();
  const toolName = values.tool ?? "echo";
  assert.ok(tools.some((tool) => tool.name === toolName), `tools/list has ${toolName}: ${tools.map((t) => t.name)}`);

  const args = values.arguments ? JSON.parse(values.arguments) : { text: "merhaba dünya" };
  const result = await client.callTool({ name: toolName, arguments: args });
  if (!values["mcp-dir"]) {
    assert.deepEqual(result.content, [{ type: "text", text: "echo: merhaba dünya" }]);
    assert.notEqual(result.isError, true);
  } else {
    assert.ok(Array.isArray(result.content), "tools/call gives a tool result");
  }
  await client.ping();
  await client.close();
  console.log(`sdk client: ${tools.length} tools listed, ${toolName} called through korvane-mcp`);
} finally {
  http?.close();
  rmSync(work, { recursive: true, force: true });
}
