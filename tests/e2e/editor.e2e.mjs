// The invoice editor of the simulator build, against the portal and bulletin simulators: the taxpayer
// lookup, a price converted when the rate comes, the draft as the portal receives it, one draft per press,
// the records kept when the page is left during signing, and signing with the SMS code; a rate typed with a
// point, a line too large for the portal, and a customer's VAT rate and due days typed key by key.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { bulletinXml } from "../portal/tcmb.mjs";
import { clickXpath } from "./journey.mjs";
import { screenshotOnFailure, startSimulatorSession, startSimulators } from "./sim.mjs";

const USER = "33333301";
const CTRL = "\uE009";
const ENTER = "\uE007";
const TAB = "\uE004";
const BACKSPACE = "\uE003";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const pad = (n) => String(n).padStart(2, "0");
const today = new Date();
const todayText = `${pad(today.getDate())}/${pad(today.getMonth() + 1)}/${today.getFullYear()}`;

// Bulletins of the last week carry EUR but no USD: a USD invoice then has no bank rate of its own.
function bulletins() {
  const map = new Map();
  for (let back = 0; back < 8; back++) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - back);
    const key = `${pad(day.getDate())}${pad(day.getMonth() + 1)}${day.getFullYear()}`;
    map.set(key, bulletinXml([{ code: "EUR", buying: "48.0000" }], `${pad(day.getDate())}.${pad(day.getMonth() + 1)}.${day.getFullYear()}`));
  }
  return map;
}

let sims;
let session;
before(async () => {
  sims = await startSimulators({ tcmb: { bulletins: bulletins() } });
  session = await startSimulatorSession({ keyring: true });
  await waitFor(() => session.execute("try { return window.__korvaneStore().entities.length > 0 } catch { return false }"), "the store", 15000);
  const failure = await session.executeAsync(
    `const [user, done] = arguments;
     const store = window.__korvaneStore();
     store.setCredentials(store.activeEntityId, { username: user, password: "1" })
       .then(() => window.__korvaneStore().flushCredentials()).then(() => done(null), (e) => done(String(e)));`,
    [USER],
  );
  assert.equal(failure, null);
});
after(async () => {
  await session?.deleteSession();
  await sims?.close();
});
screenshotOnFailure(() => session);

async function waitFor(read, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await Promise.resolve().then(read).catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

const byId = (id) => `[id="${id}"]`;
const requests = (name) => sims.portal.state.requests.filter((r) => r.name === name);
const value = (id) => session.execute("return document.getElementById(arguments[0])?.value ?? null", [id]);

async function type(id, text) {
  const element = await session.waitForElement(byId(id), 10000);
  await session.command("POST", `/element/${element}/value`, { text });
}

async function keys(...sequence) {
  await session.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: sequence }] });
  await session.command("DELETE", "/actions");
}

const down = (value) => ({ type: "keyDown", value });
const up = (value) => ({ type: "keyUp", value });
const typing = (text) => [...text].flatMap((key) => [down(key), up(key)]);
const clearing = () => [down(CTRL), down("a"), up("a"), up(CTRL), down(BACKSPACE), up(BACKSPACE)];

async function buttonNamed(text) {
  return waitFor(
    () => session.findElement(`//button[normalize-space(.)=${JSON.stringify(text)} or starts-with(normalize-space(.), ${JSON.stringify(text + " ")})]`, "xpath"),
    `the button ${text}`,
  );
}

// A fresh editor holding `form` (a blank one without), on /yeni.
async function openEditor(form, savedItems = []) {
  await session.execute(
    `const [form, items] = arguments;
     const store = window.__korvaneStore();
     store.setSavedItems(items);
     if (form) store.restoreInvoiceDraft(form, null); else store.startBlankInvoice();
     window.__korvane.dispatch("app:navigate", "/yeni");`,
    [form, savedItems],
  );
  await session.waitForElement(byId("recipient.title"), 15000);
}

function invoiceForm(over = {}) {
  return {
    recipient: {
      id: "r1",
      taxIDOrTRID: "1234567890",
      taxOffice: "ŞİŞLİ",
      title: "ACME DANIŞMANLIK A.Ş.",
      name: "",
      surname: "",
      fullAddress: "Büyükdere Cd. 1",
      country: "",
      city: "İstanbul",
      district: "Şişli",
    },
    invoiceSettings: { currency: "TRY", currencyRate: "", invoiceType: "SATIS" },
    items: [
      { id: "l1", name: "Danışmanlık", quantity: 2, unitPrice: 1000, VATRate: 20, unitType: "HUR", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "" },
    ],
    note: "Ocak danışmanlığı",
    advancedFields: { dueDate: "", manualDate: "", manualTime: "", irsaliyeNumarasi: "", irsaliyeTarihi: "", paymentTotal: "" },
    ...over,
  };
}

test("a valid VKN typed into an empty form asks the portal once and fills the title and the tax office", async () => {
  await openEditor(null);
  const before = requests("SICIL_VEYA_MERNISTEN_BILGILERI_GETIR").length;
  await type("recipient.taxIDOrTRID", "1234567890");
  await waitFor(async () => (await value("recipient.title")) === "ACME DANIŞMANLIK A.Ş.", "the title from the portal");
  assert.equal(await value("recipient.taxOffice"), "ŞİŞLİ");
  await waitFor(() => session.execute(`return document.body.innerText.includes("Unvan ve vergi dairesi GİB kaydından dolduruldu")`), "the filled notice");
  await sleep(500);
  assert.equal(requests("SICIL_VEYA_MERNISTEN_BILGILERI_GETIR").length - before, 1);
});

test("a EUR service in a USD invoice waits for a rate and is converted once one is typed", async () => {
  const service = { id: "s1", name: "Yazılım desteği", quantity: 1, unitPrice: 100, VATRate: 20, unitType: "HUR", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "", currency: "EUR" };
  await openEditor(invoiceForm({ items: [{ ...invoiceForm().items[0], name: "", unitPrice: 0 }] }), [service]);
  await session.click(await session.findElement(`//*[@role="radio"][normalize-space(.)="USD"]`, "xpath"));
  await waitFor(() => session.execute(`return document.body.innerText.includes("TCMB bu para birimi için kur yayınlamıyor")`), "the USD rate unpublished");
  await type("items[0].name", "Yazılım");
  await session.click(await waitFor(() => session.findElement(`//*[@role="option"][starts-with(normalize-space(.), "Yazılım desteği")]`, "xpath"), "the suggestion"));
  await waitFor(() => session.execute(`return document.body.innerText.includes("Kur gelince dönüştürülecek.")`), "the waiting note");
  assert.equal(await value("items[0].unitPrice"), "");
  await type("invoiceSettings.currencyRate", "40");
  await waitFor(async () => (await value("items[0].unitPrice")) === "120,00", "the converted price");
  assert.ok(await session.execute(`return !document.body.innerText.includes("Kur gelince dönüştürülecek.")`));
});

test("creating a draft sends the portal exactly the invoice of the form", async () => {
  const sent = requests("EARSIV_PORTAL_FATURA_OLUSTUR").length;
  await openEditor(invoiceForm());
  await session.click(await buttonNamed("Taslak oluştur"));
  await waitFor(() => session.execute(`return document.body.innerText.includes("Taslak oluşturuldu")`), "the created panel", 20000);
  const created = requests("EARSIV_PORTAL_FATURA_OLUSTUR").slice(sent);
  assert.equal(created.length, 1);
  const payload = JSON.parse(new URLSearchParams(created[0].body).get("jp"));
  assert.match(payload.saat, /^\d{2}:\d{2}:\d{2}$/);
  delete payload.saat;
  assert.deepEqual(payload, {
    faturaUuid: "", belgeNumarasi: "", faturaTarihi: todayText, paraBirimi: "TRY", dovzTLkur: "0", faturaTipi: "SATIS",
    hangiTip: "5000/30000", vknTckn: "1234567890", aliciUnvan: "ACME DANIŞMANLIK A.Ş.", aliciAdi: "", aliciSoyadi: "",
    binaAdi: "", binaNo: "", kapiNo: "", kasabaKoy: "", vergiDairesi: "ŞİŞLİ", ulke: "", bulvarcaddesokak: "Büyükdere Cd. 1",
    irsaliyeNumarasi: "", irsaliyeTarihi: "", mahalleSemtIlce: "Şişli", sehir: "İstanbul", postaKodu: "", tel: "", fax: "",
    eposta: "", websitesi: "", iadeTable: [], ihracKayitliKarsiBelgeNo: "", yatirimTesvikNumarasi: "",
    yatirimTesvikTarihi: todayText, vergiCesidi: " ",
    malHizmetTable: [
      {
        malHizmet: "Danışmanlık", miktar: 2, birim: "HUR", birimFiyat: "1000.00", fiyat: "2000.00", iskontoOrani: 0,
        iskontoTutari: "0.00", iskontoNedeni: "", malHizmetTutari: "2000.00", kdvOrani: "20", vergiOrani: 0,
        kdvTutari: "400.00", vergininKdvTutari: "0", ozelMatrahTutari: "0", hesaplananotvtevkifatakatkisi: "0", gtip: "",
      },
    ],
    tip: "İskonto", matrah: "2000.00", malhizmetToplamTutari: "2000.00", toplamIskonto: "0.00", hesaplanankdv: "400.00",
    vergilerToplami: "400.00", vergilerDahilToplamTutar: "2400.00", odenecekTutar: "2400.00", not: "Ocak danışmanlığı",
    siparisNumarasi: "", siparisTarihi: "", fisNo: "", fisTarihi: "", fisSaati: " ", fisTipi: " ", zRaporNo: "", okcSeriNo: "",
  });
  const drafts = sims.portal.invoices(USER).filter((inv) => inv.detail.not === "Ocak danışmanlığı");
  assert.equal(drafts.length, 1);
  assert.equal(drafts[0].row.onayDurumu, "Onaylanmadı");
});

test("a double click on the button or a held Ctrl+Enter sends one draft", async () => {
  let sent = requests("EARSIV_PORTAL_FATURA_OLUSTUR").length;
  await openEditor(invoiceForm({ note: "Çift tıklama" }));
  const button = await buttonNamed("Taslak oluştur");
  const rect = await session.command("GET", `/element/${button}/rect`);
  const x = Math.round(rect.x + rect.width / 2);
  const y = Math.round(rect.y + rect.height / 2);
  await session.command("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: "viewport", x, y },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      },
    ],
  });
  await waitFor(() => session.execute(`return document.body.innerText.includes("Taslak oluşturuldu")`), "the created panel", 20000);
  await sleep(1000);
  assert.equal(requests("EARSIV_PORTAL_FATURA_OLUSTUR").length - sent, 1);

  sent = requests("EARSIV_PORTAL_FATURA_OLUSTUR").length;
  await openEditor(invoiceForm({ note: "Basılı tutulan kısayol" }));
  await session.click(await session.findElement(byId("recipient.title")));
  await keys(down(CTRL), down(ENTER), down(ENTER), down(ENTER), down(ENTER), up(ENTER), up(CTRL));
  await waitFor(() => session.execute(`return document.body.innerText.includes("Taslak oluşturuldu")`), "the created panel", 20000);
  await sleep(1000);
  assert.equal(requests("EARSIV_PORTAL_FATURA_OLUSTUR").length - sent, 1);
});

test("creating and signing with the simulator's SMS code ends with the invoice signed", async () => {
  await openEditor(invoiceForm({ note: "İmzalı fatura" }));
  await session.click(await buttonNamed("Oluştur ve onayla"));
  await waitFor(() => session.execute(`return document.body.innerText.includes("SMS ile onayla")`), "the SMS dialog", 20000);
  const code = await waitFor(async () => sims.portal.lastSmsCode(USER), "the SMS code");
  await session.click(await session.findElement(`[role="dialog"] input`));
  await keys(...[...code].flatMap((digit) => [down(digit), up(digit)]));
  await waitFor(() => session.execute(`return document.body.innerText.includes("Fatura onaylandı")`), "the signed outcome", 20000);
  const signed = sims.portal.invoices(USER).find((inv) => inv.detail.not === "İmzalı fatura");
  assert.equal(signed?.row.onayDurumu, "Onaylandı");
});

test("a rate typed key by key with a point is its decimal point, on screen and at the portal", async () => {
  const sent = requests("EARSIV_PORTAL_FATURA_OLUSTUR").length;
  await openEditor(invoiceForm({ note: "Noktalı kur", invoiceSettings: { currency: "USD", currencyRate: "", invoiceType: "SATIS" } }));
  await type("invoiceSettings.currencyRate", "36.125");
  await session.click(await session.findElement(byId("recipient.title")));
  await waitFor(async () => (await value("invoiceSettings.currencyRate")) === "36,1250", "the rate shown as 36,1250");
  await session.click(await buttonNamed("Taslak oluştur"));
  await waitFor(() => requests("EARSIV_PORTAL_FATURA_OLUSTUR").length > sent, "the draft sent", 20000);
  const created = requests("EARSIV_PORTAL_FATURA_OLUSTUR").slice(sent);
  assert.equal(created.length, 1);
  const payload = JSON.parse(new URLSearchParams(created[0].body).get("jp"));
  assert.deepEqual([payload.paraBirimi, payload.dovzTLkur, payload.odenecekTutar], ["USD", "36.1250", "2400.00"]);
});

test("a line beyond the largest amount the portal takes says so under its price and sends nothing", async () => {
  const sent = requests("EARSIV_PORTAL_FATURA_OLUSTUR").length;
  await openEditor(invoiceForm({ note: "Büyük satır", items: [{ ...invoiceForm().items[0], quantity: 10_000_000, unitPrice: 0 }] }));
  await type("items[0].unitPrice", "1000000");
  await session.click(await buttonNamed("Taslak oluştur"));
  await waitFor(
    () => session.execute(`return document.body.innerText.includes("Satır tutarı en çok 999.999.999.999,99 olabilir")`),
    "the message under the price",
  );
  await sleep(500);
  assert.equal(requests("EARSIV_PORTAL_FATURA_OLUSTUR").length, sent);
});

test("a VAT rate and due days typed key by key are kept whole: an out-of-range one keeps what was stored", async () => {
  const customer = { ...invoiceForm().recipient, id: "k-vat", title: "Oran Testi A.Ş.", VATRate: 10 };
  await session.execute(`window.__korvaneStore().setSavedRecipients([arguments[0]]);`, [customer]);
  await session.click(await session.waitForElement(`a[data-slot=sidebar-menu-button][href$='/musteriler']`));
  const stored = () => session.execute(`return window.__korvaneStore().savedRecipients.find((c) => c.id === "k-vat") ?? null`);
  await waitFor(async () => (await session.execute("return location.pathname")) === "/musteriler", "the customers screen");
  await buttonNamed("Bu müşteriye fatura kes");
  const vatChip = `//*[@aria-labelledby=//span[normalize-space(.)="KDV oranı"]/@id]//*[@role="radio"][normalize-space(.)="Diğer"]`;
  await clickXpath(session, vatChip, "the VAT's Diğer chip");
  const vat = `//input[@aria-label="Diğer KDV oranı"]`;
  await clickXpath(session, vat, "the VAT field");
  await keys(...clearing(), ...typing("120"), down(TAB), up(TAB));
  await waitFor(() => session.execute(`return document.body.innerText.includes("KDV oranını 0 ile 100 arasında tam sayı olarak yaz")`), "the range message");
  assert.equal((await stored()).VATRate, 10);

  await clickXpath(session, vat, "the VAT field");
  await keys(...clearing(), ...typing("18"), down(TAB), up(TAB));
  await waitFor(async () => (await stored()).VATRate === 18, "the rate 18 stored");

  await clickXpath(session, `//*[@role="switch"][@aria-labelledby=//span[normalize-space(.)="Son ödeme tarihi"]/@id]`, "the due-date switch");
  await waitFor(async () => (await stored()).dueDays === 14, "the default 14 days");
  // A toast of the drafts before may still lie over the field: the click waits until it takes.
  await clickXpath(session, `//input[@aria-label="Kaç gün sonra"]`, "the days field");
  await keys(...clearing(), ...typing("400"), down(TAB), up(TAB));
  await waitFor(() => session.execute(`return document.body.innerText.includes("Gün sayısını 0 ile 365 arasında tam sayı olarak yaz")`), "the days message");
  assert.equal((await stored()).dueDays, 14);

  // Straight from typing to the button: leaving the field for it saves nothing half-typed.
  await clickXpath(session, vat, "the VAT field");
  await keys(...clearing(), ...typing("120"));
  await session.click(await buttonNamed("Bu müşteriye fatura kes"));
  await waitFor(async () => (await session.execute("return location.pathname")) === "/yeni", "the editor");
  await waitFor(async () => (await value("recipient.title")) === "Oran Testi A.Ş.", "the customer in the form");
  assert.equal((await stored()).VATRate, 18);
  assert.equal(await session.execute(`return window.__korvaneStore().items[0].VATRate`), 18);
});

// Last: the SMS request it leaves hanging holds the portal session for good.
test("leaving the page while signing, before the SMS was sent, still saves the customer and the due date", async () => {
  const due = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 30);
  const dueDate = `${pad(due.getDate())}/${pad(due.getMonth() + 1)}/${due.getFullYear()}`;
  const form = invoiceForm({
    note: "Sayfadan çıkıldı",
    recipient: { ...invoiceForm().recipient, taxIDOrTRID: "5555555553", title: "Çıkış Testi Ltd." },
    advancedFields: { ...invoiceForm().advancedFields, dueDate },
  });
  await openEditor(form);
  // The SMS is never sent: the portal does not answer the lookup of the phone number.
  sims.portal.inject({ path: "dispatch", cmd: "EARSIV_PORTAL_TELEFONNO_SORGULA", kind: "hang" });
  const asked = requests("EARSIV_PORTAL_TELEFONNO_SORGULA").length;
  await session.click(await buttonNamed("Oluştur ve onayla"));
  const draft = await waitFor(() => sims.portal.invoices(USER).find((inv) => inv.detail.not === "Sayfadan çıkıldı"), "the draft", 20000);
  await waitFor(() => requests("EARSIV_PORTAL_TELEFONNO_SORGULA").length > asked, "the SMS request");
  await session.execute(`window.__korvane.dispatch("app:navigate", "/mcp")`);
  await waitFor(
    () => session.execute(`return window.__korvaneStore().savedRecipients.some((c) => c.title === "Çıkış Testi Ltd.")`),
    "the saved customer",
  );
  const dueDates = await session.execute(`return JSON.parse(localStorage.getItem("fatura-due-dates") ?? "{}")`);
  assert.equal(dueDates[draft.row.ettn], dueDate);
  assert.equal(draft.row.onayDurumu, "Onaylanmadı");
});
