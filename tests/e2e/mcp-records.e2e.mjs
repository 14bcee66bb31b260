// The customer, service, company, rate, portal and import tools in the simulator build, driven by
// the official MCP SDK client through korvane-mcp, against the portal and central-bank simulators.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { defaultTaxpayers } from "../portal/simulator.mjs";
import { bulletinXml } from "../portal/tcmb.mjs";
import { waitForFrame } from "./frame.mjs";
import { portalWrites, screenshotOnFailure, signedInvoiceOf, simulatorBuild, startSimulatorSession, startSimulators } from "./sim.mjs";
import { clickButton, clickXpath, labelled, open } from "./journey.mjs";
import { clickTrayItem } from "./tray.mjs";
import { invokeFromPage, processEnded } from "./webdriver.mjs";

const USER = "33333301";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, check, timeoutMs = 20000) {
  for (let waited = 0; ; waited += 200) {
    const value = await check();
    if (value) return value;
    if (waited >= timeoutMs) assert.fail(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

const pad = (n) => String(n).padStart(2, "0");
const today = new Date();
const todayText = `${pad(today.getDate())}/${pad(today.getMonth() + 1)}/${today.getFullYear()}`;
// A bulletin on each of the last seven days, so the rate of today's invoice is found whatever the weekday.
const bulletins = new Map();
for (let back = 1; back <= 7; back++) {
  const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - back);
  bulletins.set(`${pad(day.getDate())}${pad(day.getMonth() + 1)}${day.getFullYear()}`, bulletinXml([{ code: "USD", buying: "41.5230" }]));
}

let sims;
let session;
let client;
// Kept across a restart of the program, for the last test.
const home = mkdtempSync(join(tmpdir(), "korvane-e2e-mcp-records-"));

const company = {
  id: "c1",
  name: "Örnek",
  creds: { username: USER },
  companyInfo: {
    name: "ÖRNEK YAZILIM LİMİTED ŞİRKETİ",
    address: "",
    taxID: "3333333301",
    taxOffice: "KADIKÖY",
    phone: "",
    email: "",
    bankName: "",
    accountHolder: "",
    iban: "",
    swiftCode: "",
    bankAddress: "",
  },
  savedRecipients: [],
  savedItems: [],
};

function signedInvoice(date, title, taxID, line) {
  return signedInvoiceOf({ date, title, taxID, line, detail: { ulke: "Türkiye", bulvarcaddesokak: "Cadde 1", vergiDairesi: "KADIKÖY" } });
}

async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  return { isError: result.isError === true, body: JSON.parse(result.content[0].text) };
}

const portalRequests = () => portalWrites(sims.portal);

before(async () => {
  const taxpayers = {
    ...defaultTaxpayers(),
    "1234567808": { unvan: "İTHALAT ANONİM ŞİRKETİ", adi: "", soyadi: "", vergiDairesi: "KADIKÖY" },
  };
  sims = await startSimulators({ portal: { lockSessions: true, taxpayers }, tcmb: { bulletins } });
  const monthAgo = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 20);
  const day = `${pad(monthAgo.getDate())}/${pad(monthAgo.getMonth() + 1)}/${monthAgo.getFullYear()}`;
  sims.portal.addInvoice(USER, signedInvoice(day, "İTHALAT ANONİM ŞİRKETİ", "1234567808", "Yazılım danışmanlığı"));

  session = await startSimulatorSession({ keyring: true, home });
  await until("the page's settings", async () => (await invokeFromPage(session, "mcp_settings")).body !== null);
  // A company with its portal account, as the settings screen leaves it: details in the page's
  // storage, the password in the vault.
  await session.execute(
    `localStorage.setItem("fatura-entities", JSON.stringify([arguments[0]]));
     localStorage.setItem("fatura-active-entity-id", JSON.stringify("c1"));`,
    [company],
  );
  const vault = await invokeFromPage(session, "vault_write", { json: JSON.stringify({ v: 1, gibPasswords: { c1: "1" } }) });
  assert.equal(vault.status, 200, JSON.stringify(vault.body));
  await session.execute("location.reload()");
  await until("the page's settings", async () => (await invokeFromPage(session, "mcp_settings")).body !== null);

  const settings = (await invokeFromPage(session, "mcp_settings")).body;
  await invokeFromPage(session, "mcp_set_settings", { settings: { ...settings, enabled: true, allowActions: false } });
  const dataDir = join(home, ".local/share/com.melvot.korvane");
  await until("the port in mcp.json", () => {
    const file = join(dataDir, "mcp.json");
    return existsSync(file) && typeof JSON.parse(readFileSync(file, "utf8")).port === "number";
  });
  client = new Client({ name: "korvane-e2e", version: "1.0.0" });
  await client.connect(
    new StdioClientTransport({ command: simulatorBuild().bridge, args: [], env: { KORVANE_MCP_DIR: dataDir }, stderr: "inherit" }),
  );
});

after(async () => {
  await client?.close();
  await session?.deleteSession();
  await sims?.close();
  rmSync(home, { recursive: true, force: true });
});
screenshotOnFailure(() => session);

test("create_customer, then get_customer and list_customers find it", async () => {
  const created = await call("create_customer", {
    title: "Globex GmbH",
    taxIDOrTRID: "2222222222",
    country: "germany",
    fullAddress: "Berlin",
  });
  assert.equal(created.isError, false, JSON.stringify(created.body));
  const { id } = created.body.customer;
  const got = await call("get_customer", { id });
  assert.equal(got.body.country, "Almanya");
  assert.equal(got.body.defaults.invoiceType, "ISTISNA");
  const listed = await call("list_customers", { query: "globex" });
  assert.deepEqual(listed.body.customers.map((c) => c.id), [id]);
});

test("get_exchange_rate gives the central bank simulator's rate", async () => {
  const { isError, body } = await call("get_exchange_rate", { currency: "usd", date: todayText });
  assert.equal(isError, false, JSON.stringify(body));
  assert.equal(body.rate, 41.523);
  assert.ok(sims.tcmb.requests.length > 0);
});

test("an update that names no field it takes is refused; arguments it does not take are named, never silently dropped", async () => {
  const { body: created } = await call("create_customer", { title: "Kuzey Ltd.", taxIDOrTRID: "1234567890", fullAddress: "Ankara" });
  const { body: service } = await call("create_service", { name: "Bakım", unitPrice: 100 });
  const customerId = created.customer.id;
  const serviceId = service.service.id;
  const DROPPED = "Bu araç böyle bir alan almıyor, yok sayıldı.";
  for (const [name, args, dropped, takes] of [
    ["update_customer", { id: customerId, VatRate: 10 }, ["VatRate"], /^Değiştirilecek bir alan ver: city, country, .*VATRate\.$/u],
    ["update_customer", { id: customerId }, [], /^Değiştirilecek bir alan ver: city, /u],
    ["update_service", { id: serviceId, price: 5 }, ["price"], /^Değiştirilecek bir alan ver: currency, .*unitPrice, .*VATRate\.$/u],
  ]) {
    const { isError, body } = await call(name, args);
    assert.equal(isError, true, `${name} ${JSON.stringify(args)}: ${JSON.stringify(body)}`);
    assert.equal(body.error.code, "invalid-input");
    assert.match(body.error.fields["(girdi)"], takes);
    assert.deepEqual(body.error.warnings ?? {}, Object.fromEntries(dropped.map((key) => [key, DROPPED])));
  }
  // A declared field changes; the misspelt one beside it, and one inside a nested list, are named.
  const updated = await call("update_customer", { id: customerId, city: "İzmir", VatRate: 10 });
  assert.equal(updated.isError, false, JSON.stringify(updated.body));
  assert.deepEqual(updated.body.warnings, { VatRate: DROPPED });
  assert.equal((await call("get_customer", { id: customerId })).body.city, "İzmir");
  const before = portalRequests();
  const nested = await call("create_invoice", {
    customerId,
    items: [{ name: "Bakım", quantity: 1, unitPrice: 100, VatRate: 10 }],
    invoiceType: "SATIŞ",
    company: "nope",
  });
  assert.equal(nested.body.error.code, "unknown-company", JSON.stringify(nested.body));
  assert.deepEqual(nested.body.error.warnings, { "items.0.VatRate": DROPPED });
  assert.equal(portalRequests(), before);
});

test("text arguments are bounded: an overlong one is refused before anything is sent or saved", async () => {
  const long = "x".repeat(200_000);
  const before = portalRequests();
  const refused = [
    ["create_service", { name: long, unitPrice: 1 }, "name", "En çok 500 karakter olabilir."],
    ["create_customer", { title: "Uzun Ltd.", taxIDOrTRID: "1234567890", fullAddress: long }, "fullAddress", "En çok 500 karakter olabilir."],
    [
      "create_invoice",
      { recipient: { title: "Uzun Ltd.", taxIDOrTRID: "1234567890", fullAddress: "Ankara" }, items: [{ name: long, quantity: 1, unitPrice: 1 }] },
      "items.0.name",
      "En çok 500 karakter olabilir.",
    ],
    ["list_services", { query: long }, "query", "En çok 500 karakter olabilir."],
    ["get_invoice", { uuid: long }, "uuid", "En çok 36 karakter olabilir."],
  ];
  for (const [name, args, field, message] of refused) {
    const { isError, body } = await call(name, args);
    assert.equal(isError, true, name);
    assert.equal(body.error.code, "invalid-input", name);
    assert.equal(body.error.fields[field], message, `${name}: ${JSON.stringify(body.error.fields)}`);
  }
  assert.equal(portalRequests(), before);
  const { body } = await call("list_services", {});
  assert.ok(body.services.every((service) => service.name.length <= 500));
  // At the bound itself a text is taken.
  const edge = await call("create_service", { name: "y".repeat(500), unitPrice: 1 });
  assert.equal(edge.isError, false, JSON.stringify(edge.body).slice(0, 300));
});

test("the services screen takes no longer a name than an agent may give", async () => {
  const { body } = await call("create_service", { name: "z".repeat(499), unitPrice: 1 });
  const { id } = body.service;
  // The offer to import past invoices' records greets a company's first start; it is not wanted here.
  if (await session.execute(`return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Atla")`))
    await clickButton(session, "Atla");
  await open(session, "/hizmetler");
  await clickXpath(session, `//*[@role="option" and contains(@id, "${id}")]`, "the service's row");
  const selector = await labelled(session, "Hizmet adı");
  const field = await session.findElement(selector);
  await clickXpath(session, `//input[@id=${JSON.stringify(JSON.parse(selector.slice(4, -1)))}]`, "the name field");
  await session.command("POST", `/element/${field}/value`, { text: "abc" });
  const name = () =>
    session.execute("return window.__korvaneStore().savedItems.find((s) => s.id === arguments[0])?.name ?? null", [id]);
  await until("the typed letters in the store", async () => (await name())?.length > 499);
  await sleep(300);
  assert.equal((await name()).length, 500);
  assert.equal(await session.execute("return arguments[0].value.length", [{ "element-6066-11e4-a52e-4f735466cecf": field }]), 500);
});

test("fixed values and tax numbers are taken however they are written", async () => {
  const service = await call("create_service", { name: "Saatlik destek", unitPrice: 50, unitType: "hur" });
  assert.equal(service.isError, false, JSON.stringify(service.body));
  assert.equal(service.body.service.unitType, "HUR");
  const customer = await call("create_customer", {
    title: "Yazım GmbH",
    taxIDOrTRID: "2222222222",
    country: "Germany",
    fullAddress: "Berlin",
    invoiceType: "istisna",
    pdfLanguage: "EN",
  });
  assert.equal(customer.isError, false, JSON.stringify(customer.body));
  assert.equal(customer.body.customer.defaults.invoiceType, "ISTISNA");
  assert.equal(customer.body.customer.defaults.pdfLanguage, "en");
  // Past the argument check the period reaches the company lookup: the dotless ı is no spelling fault.
  const scan = await call("scan_gib_import", { period: "1-yıl", company: "nope" });
  assert.equal(scan.body.error.code, "unknown-company", JSON.stringify(scan.body));
  const lookup = await call("lookup_taxpayer", { taxIDOrTRID: "123 456 78 08" });
  assert.equal(lookup.isError, false, JSON.stringify(lookup.body));
  assert.equal(lookup.body.title, "İTHALAT ANONİM ŞİRKETİ");
});

test("get_exchange_rate for a currency the bulletin does not carry says it is not published", async () => {
  const { isError, body } = await call("get_exchange_rate", { currency: "EUR", date: todayText });
  assert.equal(isError, true);
  assert.equal(body.error.code, "currency-not-published");
  assert.doesNotMatch(body.error.message, /tekrar dene/u);
  assert.match(body.error.message, /^TCMB EUR için kur yayımlamıyor/u);
});

test("check_gib_connection proves the login, and a wrong password fails right after a good job", async () => {
  const good = await call("check_gib_connection");
  assert.equal(good.body.message, "GİB bağlantısı çalışıyor.", JSON.stringify(good.body));
  const lookup = await call("lookup_taxpayer", { taxIDOrTRID: "1234567808" });
  assert.equal(lookup.body.title, "İTHALAT ANONİM ŞİRKETİ", JSON.stringify(lookup.body));
  // The session of that job lingers; the portal now refuses the stored password.
  sims.portal.account(USER).password = "changed";
  try {
    const bad = await call("check_gib_connection");
    assert.equal(bad.isError, true, JSON.stringify(bad.body));
    assert.equal(bad.body.error.code, "auth");
  } finally {
    sims.portal.account(USER).password = "1";
  }
});

test("scan_gib_import then apply_gib_import brings the signed invoices' customers and services in", async () => {
  const done = await until(
    "the scan",
    async () => {
      const { body } = await call("scan_gib_import", { period: "3-ay" });
      assert.equal(body.error, undefined, JSON.stringify(body));
      return body.status === "done" ? body : undefined;
    },
    120000,
  );
  assert.deepEqual(done.customers.map((c) => c.name), ["İTHALAT ANONİM ŞİRKETİ"]);
  const applied = await call("apply_gib_import", {
    scanId: done.scanId,
    customerKeys: done.customers.map((c) => c.key),
    serviceKeys: done.services.map((s) => s.key),
  });
  assert.equal(applied.body.message, "1 müşteri ve 1 hizmet kaydedildi.", JSON.stringify(applied.body));
  const customers = await call("list_customers", { query: "ithalat" });
  assert.equal(customers.body.customers.length, 1);
  const services = await call("list_services", { query: "danışmanlığı" });
  assert.equal(services.body.services[0].unitPrice, 1000);
});

test("with actions off every gated tool is refused before anything reaches the portal", async () => {
  const before = portalRequests();
  for (const [name, args] of [
    ["delete_customer", { id: "x" }],
    ["delete_service", { id: "x" }],
    ["update_company_details", { iban: "" }],
    ["close_gib_session", {}],
  ]) {
    const { isError, body } = await call(name, args);
    assert.equal(isError, true, name);
    assert.equal(body.error.code, "actions-off", name);
  }
  assert.equal(portalRequests(), before);
});

test("on a full storage a tool refuses what it cannot store, and after a restart every record reported saved is there", async () => {
  const kept = await call("create_customer", { title: "Kalıcı Ltd. Şti.", taxIDOrTRID: "1234567816" });
  assert.equal(kept.body.message, "Müşteri kaydedildi.", JSON.stringify(kept.body));
  const reportedSaved = (await call("list_customers")).body.customers.map((c) => c.name).sort();
  assert.ok(reportedSaved.includes("Kalıcı Ltd. Şti.") && reportedSaved.length >= 2, JSON.stringify(reportedSaved));

  // Companies with logos of a million characters each, as the settings screen stores them, until
  // the web view's storage refuses the list; the last one then lives in memory only.
  const filled = await session.execute(
    `const logo = "data:image/png;base64," + "A".repeat(1000000);
     for (let i = 1; i <= 6; i++) {
       window.__korvaneStore().createEntity();
       const store = window.__korvaneStore();
       const failure = store.updateEntity(store.activeEntityId, (e) => ({ ...e, companyInfo: { ...e.companyInfo, logo } }));
       if (failure) {
         window.__korvaneStore().setActiveEntityId("c1");
         return { companies: i, error: failure.error.name };
       }
     }
     return null;`,
  );
  assert.equal(filled?.error, "QuotaExceededError", JSON.stringify(filled));
  await until("the lasting error that names the logos", () =>
    session.execute(`return document.body.innerText.includes("Yerin çoğunu şu şirketlerin logoları tutuyor: Şirket 2")`),
  );

  const refused = await call("create_customer", { title: "Sığmayan SARL", taxIDOrTRID: "2222222222", country: "Fransa" });
  assert.equal(refused.isError, true, JSON.stringify(refused.body));
  assert.equal(refused.body.error.code, "not-saved");
  assert.match(refused.body.error.message, /^Kaydedilmedi: Korvane’ye ayrılan yer doldu\. Yerin çoğunu şu şirketlerin logoları tutuyor: /);
  assert.deepEqual((await call("list_customers", { query: "sığmayan" })).body.customers, []);

  // Quit from the menu-bar menu, and start again on the same home.
  await client.close();
  client = undefined;
  const pid = session.browserPid();
  clickTrayItem(session, "Çık");
  assert.ok(await processEnded(pid, 15000), "Korvane still runs after Çık");
  await session.deleteSession();
  session = await startSimulatorSession({ keyring: true, home });
  await waitForFrame(session);
  const after = await session.execute(
    `const store = window.__korvaneStore();
     const company = store.entities.find((e) => e.id === "c1");
     return { names: company.savedRecipients.map((c) => c.title).sort(), logos: store.entities.filter((e) => e.companyInfo.logo).length };`,
  );
  assert.deepEqual(after.names, reportedSaved);
  assert.equal(after.logos, filled.companies - 1, "every logo that was stored");
});
