// Ten create_invoice calls of an agent back to back, beside ten of them spaced out so that each
// finds the program idle (the floor: nothing left over from the call before), in the real
// simulator build driven through korvane-mcp by the MCP SDK client, with the invoice list open as
// the window starts. Rounds alternate the two ways; each prints its total and the portal requests
// the calls made, by command. Target: back to back ≤ 3× spaced out.
// With --timeline, the last back-to-back batch is printed call by call with the portal requests
// that came in meanwhile (ms from the batch's start), to see what a call waits for.
// Usage: bench/batch/run [--rounds N] [--count N] [--pause-ms MS] [--timeline]
import { join } from "node:path";
import { parseArgs } from "node:util";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { simulatorBuild, startSimulatorSession, startSimulators } from "../../tests/e2e/sim.mjs";
import { invokeFromPage } from "../../tests/e2e/webdriver.mjs";

const { values } = parseArgs({
  options: {
    rounds: { type: "string", default: "3" },
    count: { type: "string", default: "10" },
    "pause-ms": { type: "string", default: "3000" },
    timeline: { type: "boolean", default: false },
  },
});
const rounds = Number(values.rounds);
const count = Number(values.count);
const pauseMs = Number(values["pause-ms"]);
const USER = "33333301";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function until(what, check, timeoutMs = 30000) {
  for (let waited = 0; ; waited += 100) {
    const value = await check();
    if (value) return value;
    if (waited >= timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const sims = await startSimulators();
const session = await startSimulatorSession({ keyring: true });
let client;
try {
  const dataDir = join(session.home ?? "", ".local/share/com.melvot.korvane");
  const pageReady = () =>
    until("the page's settings", async () => (await invokeFromPage(session, "mcp_settings")).body !== null);
  await pageReady();
  await session.execute(
    `localStorage.setItem("fatura-entities", JSON.stringify(arguments[0]));
     localStorage.setItem("fatura-active-entity-id", "e1");
     location.reload();`,
    [[{
      id: "e1", name: "Test Şirketi", creds: { username: USER, password: "1" },
      companyInfo: { name: "Test Şirketi A.Ş.", address: "Ankara", taxID: "1111111111", taxOffice: "Çankaya", phone: "",
                     email: "", bankName: "", accountHolder: "", iban: "", swiftCode: "", bankAddress: "" },
      savedRecipients: [], savedItems: [],
    }]],
  );
  await sleep(500);
  await pageReady();
  const settings = (await invokeFromPage(session, "mcp_settings")).body;
  await invokeFromPage(session, "mcp_set_settings", { settings: { ...settings, enabled: true, allowActions: true } });
  await until("the server", async () => (await invokeFromPage(session, "mcp_status")).body?.running === true);
  client = new Client({ name: "korvane-bench", version: "1.0.0" });
  await client.connect(new StdioClientTransport({ command: simulatorBuild().bridge, args: [], env: { KORVANE_MCP_DIR: dataDir } }));

  // Every request the portal simulator receives, stamped on arrival.
  const log = sims.portal.state.requests;
  const push = log.push.bind(log);
  log.push = (...entries) => push(...entries.map((entry) => ({ ...entry, at: nowMs() })));
  let events = [];
  let serial = 0;
  async function create() {
    serial += 1;
    events.push({ at: nowMs(), what: `call ${serial} starts` });
    const result = await client.callTool({
      name: "create_invoice",
      arguments: {
        recipient: { title: `Müşteri ${serial} A.Ş.`, taxIDOrTRID: "1234567890", fullAddress: "Moda Cad. 1",
                     taxOffice: "Kadıköy", city: "İstanbul" },
        items: [{ name: `Hizmet ${serial}`, quantity: 1, unitPrice: 1000 }],
      },
    });
    if (result.isError) throw new Error(`create_invoice: ${result.content?.[0]?.text}`);
    events.push({ at: nowMs(), what: `call ${serial} answered` });
  }
  const requestsSince = (from) => {
    const byName = {};
    for (const request of sims.portal.state.requests.slice(from)) {
      const name = request.name ?? request.kind;
      byName[name] = (byName[name] ?? 0) + 1;
    }
    return byName;
  };
  async function spaced() {
    let total = 0;
    for (let i = 0; i < count; i++) {
      await sleep(pauseMs);
      const started = nowMs();
      await create();
      total += nowMs() - started;
    }
    return total;
  }
  async function backToBack() {
    await sleep(pauseMs);
    events = [];
    const from = log.length;
    const started = nowMs();
    for (let i = 0; i < count; i++) await create();
    const ms = nowMs() - started;
    if (values.timeline) {
      await sleep(pauseMs);
      const lines = [...events, ...log.slice(from).map((r) => ({ at: r.at, what: `  portal ${r.name ?? r.kind}` }))]
        .sort((x, y) => x.at - y.at)
        .map((e) => `    ${(e.at - started).toFixed(0).padStart(6)} ${e.what}`);
      console.log(lines.join("\n"));
    }
    return ms;
  }

  await create();  // the login and the first loads, not measured
  console.log(`${count} create_invoice calls per figure, ${rounds} rounds alternating; spaced out by ${pauseMs} ms`);
  const figures = { spaced: [], backToBack: [] };
  for (let round = 0; round < rounds; round++) {
    for (const [name, run] of round % 2 === 0 ? [["spaced", spaced], ["backToBack", backToBack]] : [["backToBack", backToBack], ["spaced", spaced]]) {
      const from = sims.portal.state.requests.length;
      const ms = await run();
      // What the calls left running is counted with them: wait for it before reading the log.
      await sleep(pauseMs);
      figures[name].push(ms);
      console.log(`  round ${round + 1} ${name === "spaced" ? "spaced out  " : "back to back"}: ${ms.toFixed(0)} ms ` +
                  `(${(ms / count).toFixed(0)} per call); portal requests ${JSON.stringify(requestsSince(from))}`);
    }
  }
  const a = median(figures.backToBack), b = median(figures.spaced);
  const ratios = figures.backToBack.map((x, i) => x / figures.spaced[i]);
  console.log(`  back to back ${a.toFixed(0)} ms, spaced out ${b.toFixed(0)} ms (medians of ${rounds}): ` +
              `ratio ${median(ratios).toFixed(2)}× (target ≤ 3×; rounds ${ratios.map((r) => r.toFixed(2)).join(", ")})`);
} finally {
  await client?.close().catch(() => {});
  await session.deleteSession().catch(() => {});
  await sims.close();
}
