// The real program with MCP switched on from its page: the official MCP SDK client lists the tools
// through korvane-mcp and a call is answered by the web UI, which logs it; the menu-bar menu shows
// the call and switches MCP off again.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { freePort, invokeFromPage, repoRoot, startSession } from "./webdriver.mjs";

const buildDir = process.env.KORVANE_BUILD_DIR ?? join(repoRoot, "build");
const bridge = join(buildDir, "bin", "korvane-mcp");
const MENU_PATH = "/org/ayatana/NotificationItem/korvane/Menu";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, check, timeoutMs = 15000) {
  for (let waited = 0; ; waited += 100) {
    const value = await check();
    if (value) return value;
    if (waited >= timeoutMs) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

let session;
let dataDir;
let busEnv;

before(async () => {
  // The store waits for the vault, which lives in the keyring, as on a desktop.
  session = await startSession({ keyring: true });
  dataDir = join(session.home ?? "", ".local/share/com.melvot.korvane");
  busEnv = { ...process.env, DBUS_SESSION_BUS_ADDRESS: session.bus.address };
  // The page is up once the start-up exchange has given the native side its settings.
  await until("the page's settings", async () => (await invokeFromPage(session, "mcp_settings")).body !== null);
});
after(async () => {
  await session?.deleteSession();
});

function gdbus(dest, method, ...args) {
  return execFileSync("gdbus", ["call", "--session", "--dest", dest, "--object-path", MENU_PATH, "--method", method, ...args], {
    env: busEnv,
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
}

// The program's connection is the one that serves the status item's menu.
function menuOwner() {
  const names = execFileSync(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
    { env: busEnv, encoding: "utf8" },
  ).match(/':[0-9.]+'/gu) ?? [];
  for (const quoted of names) {
    const name = quoted.slice(1, -1);
    try {
      gdbus(name, "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "@as []");
      return name;
    } catch {
      // Not the program.
    }
  }
  return undefined;
}

function menuItems(owner) {
  const layout = gdbus(owner, "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "@as []");
  return [...layout.matchAll(/\((\d+), \{([^}]*)\}/gu)].map(([, id, props]) => ({
    id: Number(id),
    label: /'label': <'((?:[^'\\]|\\.)*)'>/u.exec(props)?.[1] ?? "",
    toggled: /'toggle-state': <(\d+)>/u.exec(props)?.[1] === "1",
  }));
}

test("MCP switched on from the page serves the tools, and a call is answered by the web UI", async () => {
  const settings = (await invokeFromPage(session, "mcp_settings")).body;
  // What the MCP switch of a screen does: a change of the page's MCP settings store (on a free
  // port, so that nothing else on the machine is in the way).
  const port = await freePort();
  await session.execute("window.__korvaneMcp.updateMcpSettings({ enabled: true, port: arguments[0] })", [port]);
  await until("the native side to have the change", async () => (await invokeFromPage(session, "mcp_settings")).body.enabled);

  const state = await until("the port in mcp.json", () => {
    if (!existsSync(join(dataDir, "mcp.json"))) return undefined;
    const parsed = JSON.parse(readFileSync(join(dataDir, "mcp.json"), "utf8"));
    return typeof parsed.port === "number" ? parsed : undefined;
  });
  assert.equal(state.port, port);
  assert.equal(settings.enabled, false);
  const stored = await session.execute(`return JSON.parse(localStorage.getItem("korvane-mcp"))`);
  assert.equal(stored.enabled, true);

  const client = new Client({ name: "korvane-e2e", version: "1.0.0" });
  await client.connect(new StdioClientTransport({ command: bridge, args: [], env: { KORVANE_MCP_DIR: dataDir }, stderr: "inherit" }));
  try {
    const { tools } = await client.listTools();
    assert.ok(tools.some((tool) => tool.name === "list_customers"), tools.map((tool) => tool.name).join(", "));
    for (const tool of tools) assert.equal(tool["x-korvane"], undefined);

    const result = await client.callTool({ name: "list_customers", arguments: { query: "yok", token: "gizli" } });
    assert.notEqual(result.isError, true, result.content[0].text);
    const body = JSON.parse(result.content[0].text);
    assert.deepEqual(body.customers, []);
    assert.equal(typeof body.company.id, "string");
  } finally {
    await client.close();
  }

  const [row] = await session.execute(`return JSON.parse(localStorage.getItem("korvane-mcp-activity"))`);
  assert.equal(row.tool, "list_customers");
  assert.equal(row.ok, true);
  assert.equal(row.result, "0 müşteri");
  assert.equal(JSON.parse(row.input).token, "••••••");
});

test("the menu-bar menu shows the call and switching MCP off there stops the server", async () => {
  const owner = await until("the status item's menu", () => menuOwner());
  const items = await until("the call in the menu", () => {
    const list = menuItems(owner);
    return list.some((item) => item.label.includes("Müşterileri listele")) ? list : undefined;
  });
  const toggle = items.find((item) => item.label === "MCP");
  assert.ok(toggle?.toggled, JSON.stringify(items));

  gdbus(owner, "com.canonical.dbusmenu.Event", String(toggle.id), "clicked", "<int32 0>", "uint32 0");
  await until("the server to stop", async () => (await invokeFromPage(session, "mcp_status")).body.running === false);
  const stored = await until("the page to follow", async () => {
    const value = await session.execute(`return JSON.parse(localStorage.getItem("korvane-mcp"))`);
    return value.enabled === false ? value : undefined;
  });
  assert.equal(stored.enabled, false);
  const state = JSON.parse(readFileSync(join(dataDir, "mcp.json"), "utf8"));
  assert.equal(state.port ?? null, null);
});
