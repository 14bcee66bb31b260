// The invoice, signing and deletion tools in the real program against the portal and bulletin
// simulators, driven by the official MCP SDK client through korvane-mcp: drafts are created and
// listed, dated today, İstisna and foreign-currency drafts carry their rules (a rate given as a number
// too), a line too large for the portal is refused, signing works with the code the
// portal sent and counts wrong codes down, a slow signing across the operation's expiry keeps the
// portal session, downloads never overwrite, and with actions off nothing gated reaches the portal.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { bulletinXml } from "../portal/tcmb.mjs";
import { portalWrites, screenshotOnFailure, simulatorBuild, startSimulatorSession, startSimulators } from "./sim.mjs";
import { trayLabels } from "./tray.mjs";
import { invokeFromPage } from "./webdriver.mjs";

const USER = "33333301";
const PASSWORD = "1";
const USD_RATE = "41.2345";
const SIGN_COMMAND = "0lhozfib5410mp";
const SIGNING_TTL_MS = 180_000;
// The gated tools of invoices; the record tools' own test covers theirs.
const GATED_TOOLS = ["request_signing_sms", "sign_invoices", "delete_draft"];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, check, timeoutMs = 20000) {
  for (let waited = 0; ; waited += 100) {
    const value = await check();
    if (value) return value;
    if (waited >= timeoutMs) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const pad = (n) => String(n).padStart(2, "0");
// The program dates a draft by the device's calendar, which is this process's.
function day(offsetDays = 0) {
  const date = new Date();
  date.setDate(date.getDate() + offsetDays);
  return { dd: pad(date.getDate()), mm: pad(date.getMonth() + 1), yyyy: String(date.getFullYear()) };
}
const today = (() => {
  const { dd, mm, yyyy } = day();
  return `${dd}/${mm}/${yyyy}`;
})();

// Every recent day has a bulletin, so that the invoice day's previous business day is found.
function bulletins() {
  const map = new Map();
  for (let back = 1; back <= 10; back++) {
    const { dd, mm, yyyy } = day(-back);
    map.set(`${dd}${mm}${yyyy}`, bulletinXml([{ code: "USD", buying: USD_RATE }], `${dd}.${mm}.${yyyy}`));
  }
  return map;
}

let sims;
let session;
let dataDir;
let client;

async function pageReady() {
  await until("the page's settings", async () => (await invokeFromPage(session, "mcp_settings")).body !== null);
}

async function setMcp(changes) {
  const settings = (await invokeFromPage(session, "mcp_settings")).body;
  const pushed = await invokeFromPage(session, "mcp_set_settings", { settings: { ...settings, ...changes } });
  assert.equal(pushed.status, 200, JSON.stringify(pushed.body));
  await until("the page to follow the settings", async () => {
    const stored = await session.execute(`return JSON.parse(localStorage.getItem("korvane-mcp"))`);
    return Object.entries(changes).every(([key, value]) => stored?.[key] === value);
  });
  if (changes.enabled !== false)
    await until("the server", async () => (await invokeFromPage(session, "mcp_status")).body?.running === true);
}

async function connect() {
  client = new Client({ name: "korvane-e2e", version: "1.0.0" });
  await client.connect(
    new StdioClientTransport({ command: simulatorBuild().bridge, args: [], env: { KORVANE_MCP_DIR: dataDir }, stderr: "inherit" }),
  );
}

// A new server run has a new tool state: the next SMS need not wait a minute for the last one.
async function restartMcp() {
  await client?.close();
  await setMcp({ enabled: false });
  await until("the server to stop", async () => (await invokeFromPage(session, "mcp_status")).body?.running === false);
  await setMcp({ enabled: true });
  await connect();
}

async function call(name, args) {
  const result = await client.callTool({ name, arguments: args });
  const text = result.content?.[0]?.text ?? "";
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    body = text;
  }
  return { isError: result.isError === true, body, text };
}

async function ok(name, args) {
  const answer = await call(name, args);
  assert.equal(answer.isError, false, `${name}: ${answer.text}`);
  return answer.body;
}

const recipient = { title: "Işık Yapı A.Ş.", taxIDOrTRID: "1234567890", fullAddress: "Moda Cad. 1", taxOffice: "Kadıköy", city: "İstanbul" };
const line = { name: "Danışmanlık", quantity: 1, unitPrice: 1000 };
const drafts = {};

before(async () => {
  sims = await startSimulators({ tcmb: { bulletins: bulletins() } });
  session = await startSimulatorSession({ keyring: true });
  dataDir = join(session.home ?? "", ".local/share/com.melvot.korvane");
  await pageReady();
  // A company with its portal account, as the settings screen leaves it; the store moves the
  // password into the keyring when the page starts again.
  await session.execute(
    `localStorage.setItem("fatura-entities", JSON.stringify(arguments[0]));
     localStorage.setItem("fatura-active-entity-id", "e1");
     location.reload();`,
    [
      [
        {
          id: "e1",
          name: "Test Şirketi",
          creds: { username: USER, password: PASSWORD },
          companyInfo: { name: "Test Şirketi A.Ş.", address: "Ankara", taxID: "1111111111", taxOffice: "Çankaya", phone: "", email: "", bankName: "", accountHolder: "", iban: "", swiftCode: "", bankAddress: "" },
          savedRecipients: [],
          savedItems: [],
        },
      ],
    ],
  );
  await sleep(500);
  await pageReady();
  await setMcp({ enabled: true, allowActions: true });
  await connect();
});
after(async () => {
  await client?.close().catch(() => {});
  await session?.deleteSession();
  await sims?.close();
});
screenshotOnFailure(() => session);

test("create_invoice makes a draft that list_invoices shows as Taslak", async () => {
  const created = await ok("create_invoice", { recipient, items: [line] });
  assert.equal(typeof created.uuid, "string", JSON.stringify(created));
  assert.equal(created.date, today);
  assert.equal(created.paymentTotal, 1200);
  drafts.satis = created.uuid;
  const { invoices } = await ok("list_invoices", { startDate: today, endDate: today });
  const row = invoices.find((invoice) => invoice.uuid === created.uuid);
  assert.equal(row?.status, "Taslak", JSON.stringify(invoices));
  assert.equal(row.number, created.number);
});

test("values are taken however they are written: case, Turkish letters, a tax number with blanks, an ETTN in upper case", async () => {
  const created = await ok("create_invoice", {
    recipient: { ...recipient, taxIDOrTRID: "123 456 7890" },
    invoiceType: "satış",
    items: [{ ...line, unitType: "c62" }],
  });
  assert.equal(typeof created.uuid, "string", JSON.stringify(created));
  const upper = created.uuid.toUpperCase();
  const invoice = await ok("get_invoice", { uuid: upper });
  assert.equal(invoice.invoiceType, "SATIS");
  assert.equal(invoice.recipient.taxIDOrTRID, "1234567890");
  assert.deepEqual(invoice.items.map((item) => item.unitType), ["C62"]);
  const page = await call("get_invoice", { uuid: upper, format: "HTML" });
  assert.equal(page.isError, false, page.text.slice(0, 300));
  assert.match(page.text, /<html/iu);
  const { invoices } = await ok("list_invoices", { startDate: today, endDate: today, status: "DRAFT" });
  assert.ok(invoices.some((row) => row.uuid === created.uuid), JSON.stringify(invoices));
});

test("an ETTN the portal does not know sends the agent to list_invoices", async () => {
  const unknown = "00000000-0000-4000-8000-000000000000";
  for (const [name, args] of [
    ["get_invoice", { uuid: unknown }],
    ["duplicate_invoice", { uuid: unknown }],
    ["download_invoice", { uuid: unknown, format: "earsiv-zip" }],
  ]) {
    const answer = await call(name, args);
    assert.equal(answer.isError, true, name);
    assert.equal(answer.body.error.code, "not-found", `${name}: ${answer.text}`);
    assert.equal(answer.body.error.message, `${unknown} ETTN’li fatura GİB’de bulunamadı. ETTN’yi list_invoices ile kontrol et.`);
  }
});

test("update_company_details with no field it takes changes nothing and says so; a dropped argument is named", async () => {
  const DROPPED = "Bu araç böyle bir alan almıyor, yok sayıldı.";
  const refused = await call("update_company_details", { Iban: "TR33 0006 1005 1978 6457 8413 26" });
  assert.equal(refused.isError, true, refused.text);
  assert.equal(refused.body.error.code, "invalid-input");
  assert.match(refused.body.error.fields["(girdi)"], /^Değiştirilecek bir alan ver: .*\biban\b/u);
  assert.deepEqual(refused.body.error.warnings, { Iban: DROPPED });
  const details = await ok("get_company_details", {});
  assert.equal(details.iban, "");
  const changed = await ok("update_company_details", { email: "muhasebe@test.com.tr", Iban: "TR33 0006 1005 1978 6457 8413 26" });
  assert.deepEqual(changed.warnings, { Iban: DROPPED });
  assert.equal(changed.details.email, "muhasebe@test.com.tr");
  assert.equal(changed.details.iban, "");
});

test("an İstisna draft without a code takes 302 and VAT 0", async () => {
  const created = await ok("create_invoice", {
    recipient: { ...recipient, title: "Globex GmbH", taxIDOrTRID: "2222222222", country: "Germany", taxOffice: "" },
    invoiceType: "ISTISNA",
    items: [line],
  });
  drafts.istisna = created.uuid;
  const invoice = await ok("get_invoice", { uuid: created.uuid });
  assert.equal(invoice.invoiceType, "ISTISNA");
  assert.equal(invoice.vat, 0);
  assert.deepEqual(invoice.items.map((item) => item.VATRate), [0]);
  assert.match(invoice.note, /^302 - /u);
});

test("a USD draft takes the central bank's rate", async () => {
  const created = await ok("create_invoice", { recipient, currency: "usd", items: [line] });
  drafts.usd = created.uuid;
  assert.equal(created.currency, "USD");
  const invoice = await ok("get_invoice", { uuid: created.uuid });
  assert.equal(invoice.currency, "USD");
  assert.equal(invoice.currencyRate, Number(USD_RATE));
  assert.ok(sims.tcmb.requests.length > 0);
});

// The check of the date runs in the program's own page, whose engine may format dates its own way.
test("create_invoice and duplicate_invoice take today's date, and refuse tomorrow's", async () => {
  const created = await ok("create_invoice", { recipient, date: today, items: [line], note: "Bugünün tarihi" });
  assert.equal(created.date, today);
  const repeated = await ok("duplicate_invoice", { uuid: created.uuid, date: today });
  assert.equal(repeated.date, today);
  const { dd, mm, yyyy } = day(2);
  const refused = await call("create_invoice", { recipient, date: `${dd}/${mm}/${yyyy}`, items: [line] });
  assert.equal(refused.body.error?.fields?.date, "Tarih bugünden sonra olamaz.", refused.text);
});

test("a rate given as a number, as get_exchange_rate answers it, reaches the portal as its text", async () => {
  const { rate } = await ok("get_exchange_rate", { currency: "USD" });
  assert.equal(rate, Number(USD_RATE));
  const created = await ok("create_invoice", { recipient, currency: "USD", currencyRate: rate, items: [line], note: "Sayı kur" });
  const draft = sims.portal.invoices(USER).find((invoice) => invoice.detail.not === "Sayı kur");
  assert.equal(draft?.detail.dovzTLkur, USD_RATE);
  const invoice = await ok("get_invoice", { uuid: created.uuid });
  assert.equal(invoice.currencyRate, Number(USD_RATE));
  const refused = await call("create_invoice", { recipient, currency: "USD", currencyRate: -1, items: [line] });
  assert.equal(refused.body.error?.code, "invalid-input", refused.text);
});

test("a line beyond the portal's two-decimal figures is refused and no draft is made", async () => {
  const drafted = () => sims.portal.state.requests.filter((request) => request.name === "EARSIV_PORTAL_FATURA_OLUSTUR").length;
  const sent = drafted();
  const answer = await call("create_invoice", { recipient, items: [{ name: "Büyük satır", quantity: 1e7, unitPrice: 1e9 }] });
  assert.equal(answer.isError, true, answer.text);
  assert.equal(answer.body.error.code, "invalid-invoice", answer.text);
  assert.equal(answer.body.error.fields["items.0.unitPrice"], "Satır tutarı en çok 999.999.999.999,99 olabilir");
  // 833 333 333 340 TL and its VAT: each figure of the line fits, the total does not.
  const total = await call("create_invoice", { recipient, items: [{ name: "Büyük satır", quantity: 1000, unitPrice: 833_333_333.34 }] });
  assert.equal(total.body.error?.fields?.["items.0.unitPrice"], "Fatura toplamı en çok 999.999.999.999,99 olabilir", total.text);
  assert.equal(drafted(), sent);
});

test("request_signing_sms and sign_invoices with the portal's code sign the draft", async () => {
  const requested = await ok("request_signing_sms", { uuids: [drafts.satis] });
  assert.equal(requested.expiresInSeconds, 180);
  assert.match(requested.phone, /^\*+\d{4}$/u);
  // Before the user reads out the code, the notice and the menu-bar menu name the draft it signs.
  const [{ number }] = requested.invoices;
  const draftText = `${number}, ${today}, ₺1.200,00`;
  const notice = await until("the signing notice", async () => {
    const text = await session.execute(
      `const toast = [...document.querySelectorAll("[data-sonner-toast]")].find((t) => t.innerText.includes("SMS onayı bekliyor"));
       return toast ? toast.innerText : null;`,
    );
    return text ?? undefined;
  });
  assert.ok(notice.includes(`1 taslak için SMS şifresi gönderildi: ${draftText}.`), notice);
  await until("the draft in the menu-bar menu", () => trayLabels(session).some((label) => label.trim() === draftText));
  const code = sims.portal.lastSmsCode(USER);
  const signed = await ok("sign_invoices", { code, operationId: requested.operationId });
  assert.deepEqual(signed.invoices.map((invoice) => invoice.status), ["Onaylı"]);
  assert.equal(signed.message, "Fatura onaylandı.");
  const { invoices } = await ok("list_invoices", { startDate: today, endDate: today, status: "signed" });
  assert.ok(invoices.some((invoice) => invoice.uuid === drafts.satis));
});

test("three wrong codes count down and end the operation", async () => {
  await restartMcp();
  const { operationId } = await ok("request_signing_sms", { uuids: [drafts.istisna] });
  const wrong = [];
  for (let i = 0; i < 3; i++) wrong.push((await call("sign_invoices", { code: "000000", operationId })).body.error);
  assert.equal(wrong[0].code, "sms-code-wrong");
  assert.equal(wrong[0].attemptsLeft, 2);
  assert.equal(wrong[1].attemptsLeft, 1);
  assert.equal(wrong[2].message, "SMS şifresi üç kez kabul edilmedi. request_signing_sms ile yeni bir SMS şifresi iste.");
  const after = await call("sign_invoices", { code: sims.portal.lastSmsCode(USER), operationId });
  assert.equal(after.body.error.code, "unknown-operation");
});

test("a signing that runs across the operation's expiry keeps the session and signs", async () => {
  await restartMcp();
  const started = Date.now();
  const { operationId } = await ok("request_signing_sms", { uuids: [drafts.usd] });
  const code = sims.portal.lastSmsCode(USER);
  // The portal answers the code 25 s late, so that its answer comes after the 180 s are over.
  await sleep(Math.max(0, started + SIGNING_TTL_MS - 15_000 - Date.now()));
  sims.portal.inject({ path: "dispatch", cmd: SIGN_COMMAND, kind: "slow", delayMs: 25_000 });
  const order = [];
  const signing = call("sign_invoices", { code, operationId }).then((answer) => (order.push("signed"), answer));
  await sleep(Math.max(0, started + SIGNING_TTL_MS + 3_000 - Date.now()));
  // Past the expiry, while the portal still verifies: this call waits for the session.
  const listing = call("list_invoices", { startDate: today, endDate: today }).then((answer) => (order.push("listed"), answer));
  const signed = await signing;
  assert.equal(signed.isError, false, signed.text);
  assert.deepEqual(signed.body.invoices.map((invoice) => invoice.status), ["Onaylı"]);
  const listed = await listing;
  assert.equal(listed.isError, false, listed.text);
  assert.deepEqual(order, ["signed", "listed"]);
  assert.equal(listed.body.invoices.find((invoice) => invoice.uuid === drafts.usd)?.status, "Onaylı");
});

// Copies are numbered from 2: the first copy of Fatura.zip is Fatura (2).zip.
test(
  "download_invoice twice keeps both files, the second a numbered copy",
  async () => {
    const first = await ok("download_invoice", { uuid: drafts.satis, format: "earsiv-zip" });
    const second = await ok("download_invoice", { uuid: drafts.satis, format: "earsiv-zip" });
    assert.equal(first.message, "İndirilenler’e kaydedildi.");
    assert.equal(second.file, first.file.replace(/(\.[^.]+)$/u, " (2)$1"));
    assert.ok(existsSync(first.path) && existsSync(second.path));
    assert.deepEqual(readFileSync(first.path), readFileSync(second.path));
  },
);

test("with actions off every gated tool is refused before anything reaches the portal", async () => {
  await setMcp({ allowActions: false });
  const { tools } = await client.listTools();
  const names = tools.map((tool) => tool.name).filter((name) => GATED_TOOLS.includes(name));
  assert.deepEqual(names, GATED_TOOLS);
  const sent = portalWrites(sims.portal);
  const args = {
    request_signing_sms: { uuids: [drafts.istisna] },
    sign_invoices: { code: "123456", operationId: "x" },
    delete_draft: { uuid: drafts.istisna },
  };
  for (const name of names) {
    const answer = await call(name, args[name]);
    assert.equal(answer.body.error?.code, "actions-off", `${name}: ${answer.text}`);
  }
  assert.equal(portalWrites(sims.portal), sent);
});

// The SDK client's own limit is 60 s (its default): Korvane's answer has to come before it.
test("a portal that never answers gets the agent an answer in time, telling it to check before creating again", async () => {
  sims.portal.inject({ path: "dispatch", cmd: "EARSIV_PORTAL_FATURA_OLUSTUR", kind: "hang", times: 1 });
  const answer = await call("create_invoice", { recipient, items: [line] });
  assert.equal(answer.isError, true, answer.text);
  assert.equal(answer.body.error.code, "network");
  assert.match(answer.body.error.message, /^GİB’e ulaşılamadı/u);
  assert.match(answer.body.error.message, /tekrar denemeden önce list_invoices ile kontrol et\.$/u);
});
