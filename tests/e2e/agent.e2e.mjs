// An agent's first session, one step after the other, with Korvane not running: the official MCP
// SDK client starts korvane-mcp as an agent client does, the bridge starts Korvane hidden, and the
// agent does an invoice's whole work through the tools while no window ever shows and the menu-bar
// menu lists the calls. With actions off again, a gated call changes nothing on the portal.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { waitForFrame } from "./frame.mjs";
import { pressIntoWindow, sleep, store, waitFor, windowOf, step } from "./journey.mjs";
import { lookup } from "./keyring.mjs";
import { simulatorBuild, startSimulatorSession, startSimulators } from "./sim.mjs";
import { trayLabels, clickTrayItem } from "./tray.mjs";
import { invokeFromPage, processEnded, programEnv, startPrivateBus } from "./webdriver.mjs";
import { createServer } from "node:net";

const USER = "33333301";
const PASSWORD = "1";
const MARKER = "KORVANE_E2E_AGENT";
const dataDirOf = (home) => join(home, ".local/share/com.melvot.korvane");

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Live processes whose environment carries the marker, as { pid, name }.
function marked(marker) {
  const wanted = Buffer.from(`${MARKER}=${marker}\0`);
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      if (stat.slice(stat.lastIndexOf(")") + 2)[0] === "Z") continue;
      if (readFileSync(`/proc/${entry}/environ`).includes(wanted))
        found.push({ pid: Number(entry), name: readFileSync(`/proc/${entry}/comm`, "utf8").trim() });
    } catch {
      // Ended, or not ours to read.
    }
  }
  return found;
}

// An unlocked gnome-keyring on the bus; the login keyring in the home is the one an earlier session
// made, so the password stored then is found again.
function startKeyring(env) {
  for (const args of [["--unlock"], ["--start"]]) {
    const started = spawnSync("gnome-keyring-daemon", [...args, "--components=secrets"], {
      env,
      input: args[0] === "--unlock" ? "korvane-test\n" : undefined,
      encoding: "utf8",
      timeout: 10000,
    });
    if (started.status !== 0) throw new Error(`gnome-keyring-daemon ${args[0]} failed: ${started.stderr}`);
  }
}

let sims;
let setup;
let bus;
let client;
let runtimeDir;
const marker = `${process.pid}-${Date.now()}`;
const home = mkdtempSync(join(tmpdir(), "korvane-e2e-agent-"));
before(async () => {
  sims = await startSimulators();
});
after(async () => {
  await client?.close().catch(() => {});
  await setup?.deleteSession();
  const left = marked(marker);
  for (const { pid } of left) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // Ended meanwhile.
    }
  }
  await Promise.all(left.map(({ pid }) => processEnded(pid, 5000)));
  for (const { pid } of marked(marker)) process.kill(pid, "SIGKILL");
  await bus?.stop();
  await sims?.close();
  rmSync(home, { recursive: true, force: true });
  if (runtimeDir) rmSync(runtimeDir, { recursive: true, force: true });
});

test("an agent's first session: korvane-mcp starts Korvane hidden, and the agent issues an invoice", { timeout: 300_000 }, async (t) => {
  const mcpPort = await freePort();

  await step(t, "the day before, the user set up a company with its portal account and switched MCP on, then quit", async () => {
    setup = await startSimulatorSession({ keyring: true, home });
    await waitForFrame(setup);
    const id = await store(setup, "store.activeEntity.id");
    const saved = await setup.executeAsync(
      `const [user, password, done] = arguments;
       const store = window.__korvaneStore();
       store.setCompanyInfo((previous) => ({ ...previous, name: "Deniz Yazılım Ltd. Şti." }));
       store.setCredentials(store.activeEntity.id, { username: user, password }).then(() => done(true), (e) => done(String(e)));`,
      [USER, PASSWORD],
    );
    assert.equal(saved, true);
    await waitFor(() => JSON.parse(lookup(setup, "vault") ?? "{}").gibPasswords?.[id] === PASSWORD, "the password in the keyring");
    const set = await invokeFromPage(setup, "mcp_set_settings", {
      settings: { enabled: true, allowActions: true, port: mcpPort, showInMenuBar: true },
    });
    assert.equal(set.status, 200, JSON.stringify(set.body));
    const pid = setup.browserPid();
    pressIntoWindow(setup, "ctrl+q");
    assert.ok(await processEnded(pid, 10000), "Korvane still runs after Ctrl+Q");
    await setup.deleteSession();
    setup = undefined;
    const state = JSON.parse(readFileSync(join(dataDirOf(home), "mcp.json"), "utf8"));
    assert.equal(state.settings.enabled, true);
    assert.equal(state.port, null, "the quit cleared the port");
  });

  let korvane;
  let connecting;
  const neverShown = () => assert.equal(windowOf(korvane), "", "Korvane showed a window");

  await step(t, "the agent client starts korvane-mcp; the bridge starts Korvane in the background", async () => {
    const env = { ...programEnv(home), [MARKER]: marker };
    delete env.KORVANE_MCP_DIR;
    runtimeDir = mkdtempSync(join(tmpdir(), "korvane-e2e-run-"));
    env.XDG_RUNTIME_DIR = runtimeDir;
    bus = await startPrivateBus(env);
    env.DBUS_SESSION_BUS_ADDRESS = bus.address;
    startKeyring(env);
    assert.deepEqual(marked(marker).filter((p) => p.name === "Korvane"), [], "Korvane runs already");
    client = new Client({ name: "korvane-e2e-agent", version: "1.0.0" });
    // As an agent client's configuration has it: the bridge's path, no arguments.
    connecting = client.connect(new StdioClientTransport({ command: simulatorBuild().bridge, args: [], env, stderr: "inherit" }));
    connecting.catch(() => {});
    korvane = await waitFor(() => marked(marker).find((p) => p.name === "Korvane")?.pid, "the Korvane the bridge starts");
    const args = readFileSync(`/proc/${korvane}/cmdline`, "utf8").split("\0").filter(Boolean).slice(1);
    assert.deepEqual(args, ["--background", "--for-mcp"]);
    neverShown();
  });

  await step(t, "the client's first request is answered once Korvane's server is up", async () => {
    await connecting;
    neverShown();
  });

  const tray = { bus: { get address() { return bus.address; } }, browserPid: () => korvane };

  await step(t, "the menu-bar menu says MCP is on at its port", async () => {
    await waitFor(() => {
      try {
        return trayLabels(tray).includes(`MCP açık, 127.0.0.1:${mcpPort}`);
      } catch {
        return false;
      }
    }, "the MCP line of the menu-bar menu");
    neverShown();
  });

  await step(t, "the client lists 27 tools", async () => {
    const { tools } = await client.listTools();
    assert.equal(tools.length, 27, tools.map((tool) => tool.name).join(", "));
    neverShown();
  });

  const call = async (name, args) => {
    const result = await client.callTool({ name, arguments: args });
    const text = result.content?.[0]?.text ?? "";
    let body;
    try {
      body = JSON.parse(text);
    } catch {
      body = text;
    }
    neverShown();
    return { isError: result.isError === true, body, text };
  };
  const ok = async (name, args) => {
    const answer = await call(name, args);
    assert.equal(answer.isError, false, `${name}: ${answer.text}`);
    return answer.body;
  };
  const called = [];

  const recipient = { title: "Işık Yapı A.Ş.", taxIDOrTRID: "1234567890", taxOffice: "Kadıköy", fullAddress: "Moda Cad. No: 1", city: "İstanbul" };
  let customerId;
  await step(t, "the agent creates a customer", async () => {
    const { customer } = await ok("create_customer", recipient);
    customerId = customer?.id;
    assert.ok(customerId, "create_customer gave no id");
    called.push("Müşteri ekle");
  });

  let uuid;
  await step(t, "the agent creates an invoice for the customer", async () => {
    const created = await ok("create_invoice", {
      recipient,
      items: [{ name: "Yazılım danışmanlığı", quantity: 1, unitPrice: 1250 }],
    });
    uuid = created.uuid;
    assert.equal(typeof uuid, "string", JSON.stringify(created));
    assert.equal(created.paymentTotal, 1500);
    called.push("Taslak oluştur");
  });

  await step(t, "the agent requests the SMS and signs with the code the portal sent", async () => {
    const requested = await ok("request_signing_sms", { uuids: [uuid] });
    const signed = await ok("sign_invoices", { code: sims.portal.lastSmsCode(USER), operationId: requested.operationId });
    assert.deepEqual(signed.invoices.map((invoice) => invoice.status), ["Onaylı"]);
    called.push("SMS şifresi iste", "Taslakları onayla");
  });

  await step(t, "the agent downloads the invoice's PDF into Downloads", async () => {
    const saved = await ok("download_invoice", { uuid });
    assert.ok(existsSync(saved.path), `no file at ${saved.path}`);
    assert.ok(saved.path.startsWith(join(home, "Downloads")), saved.path);
    const info = spawnSync("pdfinfo", [saved.path], { encoding: "utf8" });
    assert.equal(info.status, 0, info.stderr);
    called.push("Faturayı indir");
  });

  await step(t, "the menu-bar menu lists the agent's calls", async () => {
    await waitFor(() => {
      const now = trayLabels(tray);
      return !now.includes("Henüz işlem yok") && called.every((title) => now.some((label) => label.startsWith(title)));
    }, `the calls ${called.join(", ")} in the menu-bar menu`);
  });

  await step(t, "with actions switched off in the menu-bar menu a gated call is refused and changes nothing", async () => {
    clickTrayItem(tray, "Ajanlar onaylayabilir ve silebilir");
    await waitFor(
      () => JSON.parse(readFileSync(join(dataDirOf(home), "mcp.json"), "utf8")).settings?.allowActions === false,
      "actions off in the stored settings",
    );
    await sleep(500);
    const sent = sims.portal.state.requests.length;
    for (const [name, args] of [["close_gib_session", {}], ["delete_customer", { id: customerId }]]) {
      const refused = await call(name, args);
      assert.equal(refused.body.error?.code, "actions-off", `${name}: ${refused.text}`);
    }
    assert.equal(sims.portal.state.requests.length, sent, "a refused call reached the portal");
    const kept = await ok("get_customer", { id: customerId });
    assert.equal(kept.title, recipient.title);
  });
});
