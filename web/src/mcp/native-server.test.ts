// @vitest-environment node
// The real native MCP server, started with the web UI's tool list: what agents see in tools/list,
// and the same bad arguments refused by the native check and by the web check in the same words.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createServer } from "node:net";
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mcpToolList, runMcpTool } from "./mcp-tools";
import { testContext } from "./tool-context.test-support";

const root = resolve(import.meta.dirname, "../../..");
const harness = resolve(root, process.env.BUILD_DIR ?? "build", "bin/korvane-mcp-harness");
// Inside `make test` the harness is always built; elsewhere the test waits for a build.
const available = existsSync(harness) || process.env.BUILD_DIR !== undefined;

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => done(port));
    });
  });
}

interface ErrorBody {
  error: { code?: string; fields?: Record<string, string>; message: string };
}

describe.skipIf(!available)("the native MCP server with the web tool list", () => {
  let child: ChildProcess;
  let dir: string;
  let client: Client;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "korvane-mcp-web-"));
    writeFileSync(join(dir, "tools.json"), JSON.stringify(mcpToolList()));
    child = spawn(harness, ["--port", String(await freePort()), "--dir", dir, "--tools", join(dir, "tools.json")], {
      stdio: ["pipe", "pipe", "inherit"],
    });
    const port = await new Promise<number>((done, fail) => {
      createInterface({ input: child.stdout! }).once("line", (line) => done(Number(line)));
      child.once("exit", (code) => fail(new Error(`harness exited with ${code}`)));
    });
    const { token } = JSON.parse(readFileSync(join(dir, "mcp.json"), "utf8")) as { token: string };
    client = new Client({ name: "korvane-web-test", version: "1.0.0" });
    await client.connect(
      new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`), {
        requestInit: { headers: { Authorization: `Bearer ${token}` } },
      }),
    );
  }, 30_000);

  afterAll(async () => {
    await client?.close();
    child?.stdin?.end();
    if (child && child.exitCode === null) await new Promise((done) => child.once("exit", done));
    rmSync(dir, { recursive: true, force: true });
  });

  it("lists every defined tool without the private extension or keywords the check does not read", async () => {
    const { tools } = await client.listTools();
    const local = mcpToolList();
    expect(tools.map((tool) => tool.name)).toEqual(local.map((tool) => tool.name));
    for (const tool of tools) {
      const text = JSON.stringify(tool);
      for (const word of ['"x-korvane"', '"$defs"', '"$ref"', '"format":"', '"additionalProperties"', '"$schema"'])
        expect(text, `${tool.name} holds ${word}`).not.toContain(word);
      expect(tool.title).toBe(local.find((entry) => entry.name === tool.name)!.title);
    }
  });

  const context = testContext([{ id: "c1", name: "Acme", taxID: "1234567890" }]);
  const webCheck = async (name: string, args: unknown) => {
    const { result } = await runMcpTool(context, name, args, new AbortController().signal);
    return JSON.parse(result.content[0].text) as ErrorBody;
  };
  const nativeCall = async (name: string, args: Record<string, unknown>) => {
    const result = (await client.callTool({ name, arguments: args })) as { content: { text: string }[]; isError?: boolean };
    return { isError: result.isError === true, body: JSON.parse(result.content[0]!.text) as ErrorBody };
  };

  it.each([
    ["get_exchange_rate", {}, { currency: "Bu alan gerekli." }],
    ["get_exchange_rate", { currency: 5 }, { currency: "Metin olmalı." }],
    ["get_exchange_rate", { currency: "US" }, { currency: "Üç harfli bir para birimi kodu yaz, örneğin USD." }],
    ["get_exchange_rate", { currency: "usd", date: "1/10/2026" }, { date: "Tarihi GG/AA/YYYY biçiminde yaz, örneğin 01/10/2026." }],
    ["get_exchange_rate", { currency: "USD", date: 20261001 }, { date: "Metin olmalı." }],
    ["get_exchange_rate", { currency: "USD", company: "" }, { company: "Boş olamaz." }],
    ["get_exchange_rate", { currency: "USD1", company: 7 }, { currency: "Üç harfli bir para birimi kodu yaz, örneğin USD.", company: "Metin olmalı." }],
    ["list_customers", { query: ["a"] }, { query: "Metin olmalı." }],
    ["create_invoice", { customerId: "k1", items: [{ name: "a", quantity: 1, unitPrice: 1 }], currencyRate: "41,5" }, { currencyRate: "Kuru noktalı bir sayı olarak yaz, örneğin 41.5230." }],
    ["create_invoice", { customerId: "k1", items: [{ name: "a", quantity: 1, unitPrice: 1 }], currencyRate: -41.5 }, { currencyRate: "0 değerinden büyük olmalı." }],
    ["create_invoice", { customerId: "k1", items: [{ name: "a", quantity: 1, unitPrice: 1 }], currencyRate: true }, { currencyRate: "Metin olmalı." }],
  ])("%s %j: the native check and the web check give %j", async (name, args, fields) => {
    const native = await nativeCall(name, args);
    expect(native.isError).toBe(true);
    expect(native.body.error).toEqual({ message: "Girdi aracın şemasına uymuyor.", code: "invalid-input", fields });
    const web = await webCheck(name, args);
    expect(web.error).toEqual({ message: "Girdi aracın şemasına uymuyor.", code: "invalid-input", fields });
  });

  it.each([
    ["get_exchange_rate", { currency: "XYZ" }, { currency: "GİB bu para birimi kodunu tanımıyor. TRY, USD ya da EUR gibi bir kod yaz." }],
    ["get_exchange_rate", { currency: "try" }, { currency: "TRY için kur gerekmez: lira faturada kur yok." }],
    ["get_exchange_rate", { currency: "USD", date: "31/02/2026" }, { date: "Takvimde böyle bir gün yok." }],
  ])("%s %j passes the native check and the web check refuses it with %j", async (name, args, fields) => {
    const native = await nativeCall(name, args);
    expect(native.isError).toBe(false);
    const web = await webCheck(name, args);
    expect(web.error.fields).toEqual(fields);
  });
});
