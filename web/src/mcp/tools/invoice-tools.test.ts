import { describe, expect, it } from "vitest";
import type { Customer } from "../../records";
import { TCMBRateError } from "../../rates/tcmb";
import { runMcpTool } from "../mcp-tools";
import { testCustomer } from "../tool-context.test-support";
import { fakePortal, portalContext, type FakePortal } from "./fake-portal.test-support";
import { argumentFields } from "./invoice-args";

const signal = new AbortController().signal;
const body = (result: { content: [{ text: string }] }) => JSON.parse(result.content[0].text);

const customer = testCustomer;

const recipient = { title: "Işık Yapı A.Ş.", taxIDOrTRID: "1234567890", fullAddress: "Moda Cad. 1", taxOffice: "Kadıköy" };
const line = { name: "Danışmanlık", quantity: 1, unitPrice: 1000 };

describe("list_invoices", () => {
  const portal = fakePortal();
  portal.add({ uuid: "a", date: "02/03/2026", status: "Onaylandı", recipient: "ABC LTD. ŞTİ." });
  portal.add({ uuid: "b", date: "05/03/2026", status: "Onaylanmadı", recipient: "İSTANBUL YAZILIM" });
  portal.add({ uuid: "c", date: "05/03/2026", status: "Onaylandı", number: "GIB2026Z", recipient: "ABC LTD. ŞTİ." });
  Object.assign(portal.invoices[2]!.row, { iptalItiraz: "0", iptalItirazDurumu: "0" });
  portal.add({ uuid: "d", date: "01/03/2026", status: "Onaylandı", recipient: "Kapalı A.Ş." });
  Object.assign(portal.invoices[3]!.row, { iptalItiraz: "0", iptalItirazDurumu: "1" });
  portal.add({ uuid: "e", date: "03/03/2026", status: "Silinmiş", recipient: "Silinen A.Ş." });
  const context = portalContext(portal);
  const list = (args: object) => runMcpTool(context, "list_invoices", { startDate: "01/03/2026", endDate: "31/03/2026", ...args }, signal);

  it("lists newest first with the status words and the portal's own members", async () => {
    const { result, activity } = await list({});
    const rows = body(result).invoices;
    expect(rows.map((row: { uuid: string }) => row.uuid)).toEqual(["c", "b", "e", "a", "d"]);
    expect(rows.map((row: { status: string }) => row.status)).toEqual([
      "Onaylı (iptal aşamasında)",
      "Taslak",
      "Silindi",
      "Onaylı",
      "İptal edildi",
    ]);
    expect(rows[1]).toEqual({
      date: "05/03/2026",
      number: "GIB2026b",
      onayDurumu: "Onaylanmadı",
      recipient: "İSTANBUL YAZILIM",
      status: "Taslak",
      taxID: "1234567890",
      uuid: "b",
    });
    expect(activity).toMatchObject({ ok: true, result: "5 fatura", summary: "01/03/2026 ile 31/03/2026 arası" });
  });

  it.each([
    [{ status: "signed" }, ["c", "a"]],
    [{ status: "cancelled" }, ["d"]],
    [{ status: "draft" }, ["b"]],
    [{ status: "deleted" }, ["e"]],
    [{ query: "ltd" }, ["c", "a"]],
    [{ query: "istanbul" }, ["b"]],
    [{ query: "abc yazılım" }, []],
    [{ query: "1234567890", status: "draft" }, ["b"]],
  ])("filters %j", async (args, uuids) => {
    const { result } = await list(args);
    expect(body(result).invoices.map((row: { uuid: string }) => row.uuid)).toEqual(uuids);
  });

  it.each([
    ["05/03/2026", "01/03/2026", { startDate: "Başlangıç tarihi bitiş tarihinden sonra olamaz." }],
    ["01/03/2026", "01/04/2026", { endDate: "Tarih aralığı iki uç dahil en çok 31 gün olabilir." }],
  ])("refuses %s to %s before the portal", async (startDate, endDate, fields) => {
    const before = portal.calls.length;
    const { result } = await list({ startDate, endDate });
    expect(body(result).error).toMatchObject({ code: "invalid-input", fields });
    expect(portal.calls.length).toBe(before);
  });
});

describe("get_invoice", () => {
  const portal = fakePortal();
  portal.add({
    uuid: "u1",
    date: "10/01/2026",
    status: "Onaylandı",
    detail: {
      paraBirimi: "USD",
      dovzTLkur: "35.1234",
      not: "",
      saat: "14:30:00",
      matrah: 100,
      hesaplanankdv: 20,
      odenecekTutar: 120.004,
      malHizmetTable: [{ malHizmet: "Danışmanlık", miktar: 1, birimFiyat: 100, kdvOrani: 20, birim: "HUR", iskontoTutari: 0 }],
    },
  });
  const context = portalContext(portal);

  it("summarises the invoice with its status and leaves out what is empty", async () => {
    const { result, activity } = await runMcpTool(context, "get_invoice", { uuid: "u1" }, signal);
    const invoice = body(result);
    expect(invoice).toMatchObject({
      company: { id: "c1", name: "Acme" },
      currency: "USD",
      currencyRate: 35.1234,
      date: "10/01/2026",
      items: [{ name: "Danışmanlık", quantity: 1, unitPrice: 100, unitType: "HUR", VATRate: 20 }],
      number: "GIB2026u1",
      recipientName: "ACME LTD",
      status: "Onaylı",
      subtotal: 100,
      time: "14:30:00",
      total: 120,
      uuid: "u1",
      vat: 20,
    });
    expect(invoice).not.toHaveProperty("note");
    expect(invoice.items[0]).not.toHaveProperty("discountAmount");
    expect(activity.result).toBe("GIB2026u1");
  });

  it("hands the portal's page over unchanged, without the company", async () => {
    const { result } = await runMcpTool(context, "get_invoice", { uuid: "u1", format: "html" }, signal);
    expect(result.content[0].text).toBe("<html><body>u1</body></html>");
    expect(portal.calls).toContain("getInvoiceHTML u1 Onaylandı");
  });
});

describe("argumentFields", () => {
  it("names the arguments, the first message of a name winning", () => {
    expect(
      argumentFields(
        {
          "advancedFields.manualDate": "a",
          "items[0].unitPrice": "b",
          "items[12].VATRate": "c",
          "recipient.title": "d",
          "recipient.fullAddress": "e",
        },
        true,
      ),
    ).toEqual({ date: "a", "items.0.unitPrice": "b", "items.12.VATRate": "c", customerId: "d" });
    expect(argumentFields({ "recipient.title": "d" }, false)).toEqual({ "recipient.title": "d" });
  });
});

describe("create_invoice", () => {
  function setup(options: { customers?: Customer[]; rate?: () => Promise<number | undefined>; actionsAllowed?: boolean } = {}) {
    const portal = fakePortal();
    const created: { form: unknown; result: unknown }[] = [];
    const context = portalContext(portal, {
      ...(options.customers ? { customers: options.customers } : {}),
      actionsAllowed: options.actionsAllowed ?? true,
      overrides: {
        currencyRate: options.rate ?? (async () => 35.5),
        onDraftCreated: async (result, form) => void created.push({ result, form }),
      },
    });
    const create = (args: object) => runMcpTool(context, "create_invoice", args, signal);
    return { portal, created, create, context };
  }
  const draftOf = (portal: FakePortal) => portal.invoices.at(-1)!.detail.draft as Record<string, unknown>;

  it("creates a draft for a new recipient, finds its number and runs the post-create steps", async () => {
    const { portal, created, create } = setup();
    const { result, activity } = await create({ recipient, items: [line], date: "14/01/2026", time: "10:00:00" });
    const answer = body(result);
    expect(answer).toEqual({
      company: { id: "c1", name: "Acme", taxID: "9999999999" },
      currency: "TRY",
      date: "14/01/2026",
      message: "Taslak oluşturuldu. Onaylamak için request_signing_sms ile SMS şifresi iste ya da Korvane’de SMS ile onayla.",
      number: "GIB2026new-1",
      paymentTotal: 1200,
      recipient: "Işık Yapı A.Ş.",
      uuid: "new-1",
    });
    expect(draftOf(portal)).toMatchObject({ date: "14/01/2026", time: "10:00:00", invoiceType: "SATIS", grandTotalInclVAT: 1200 });
    expect(created).toHaveLength(1);
    expect(created[0]!.result).toEqual({ date: "14/01/2026", uuid: "new-1" });
    expect(activity).toMatchObject({ ok: true, result: "GIB2026new-1, Işık Yapı A.Ş.", summary: "1 satır, yeni alıcı" });
  });

  it("answers success with a warning when the steps after the draft fail, so that no second draft is made", async () => {
    const portal = fakePortal();
    const context = portalContext(portal, {
      overrides: { onDraftCreated: async () => Promise.reject(new Error("Bu işlem Korvane’in bu sürümünde yok.")) },
    });
    const { result, activity } = await runMcpTool(context, "create_invoice", { recipient, items: [line] }, signal);
    expect(result.isError).toBeUndefined();
    expect(activity.ok).toBe(true);
    const answer = body(result);
    expect(answer.uuid).toBe("new-1");
    expect(answer.warning).toContain("Bu işlem Korvane’in bu sürümünde yok.");
    expect(answer.warning).toContain("Aynı taslağı yeniden oluşturma.");
  });

  it("takes İstisna with code 302 and VAT 0 when none is given, and the sentence goes into the note", async () => {
    const { portal, create } = setup();
    const { result } = await create({
      recipient: { ...recipient, taxIDOrTRID: "2222222222", country: "Germany" },
      invoiceType: "ISTISNA",
      items: [line, { ...line, VATRate: 0 }],
    });
    expect(body(result).paymentTotal).toBe(2000);
    const draft = draftOf(portal);
    expect(draft.invoiceType).toBe("ISTISNA");
    expect((draft.items as { VATRate: number }[]).map((item) => item.VATRate)).toEqual([0, 0]);
    expect(draft.note).toMatch(/^302 - 11\/1-a Hizmet ihracatı/u);
    expect(draft.country).toBe("Almanya");
  });

  it("takes the central bank's rate for a foreign currency, and ignores a rate given for TRY", async () => {
    let asked: [string, string] | undefined;
    const { portal, create } = setup({
      rate: async () => 35.5,
    });
    const context = portalContext(portal, {
      overrides: {
        currencyRate: async (code, date) => {
          asked = [code, date.toDateString()];
          return 41.523;
        },
      },
    });
    const { result } = await runMcpTool(context, "create_invoice", { recipient, currency: "usd", date: "12/01/2026", items: [line] }, signal);
    expect(body(result).currency).toBe("USD");
    expect(asked).toEqual(["USD", new Date(2026, 0, 12).toDateString()]);
    expect(draftOf(portal)).toMatchObject({ currency: "USD", currencyRate: "41.5230" });
    await create({ recipient, currency: "TRY", currencyRate: "40", items: [line] });
    expect(draftOf(portal)).not.toHaveProperty("currencyRate");
  });

  it.each([[41.2345], ["41.2345"], ["41.23450"]])("takes the rate %j as the tools answer it or as its text", async (currencyRate) => {
    const { portal, create } = setup({ rate: async () => 35.5 });
    const { result } = await create({ recipient, currency: "USD", currencyRate, items: [line] });
    expect(result.isError, JSON.stringify(body(result))).toBeFalsy();
    expect(draftOf(portal)).toMatchObject({ currency: "USD", currencyRate: "41.2345" });
  });

  it.each([
    [async () => undefined, "TCMB’nin USD kuru alınamadı. Kuru currencyRate ile ver."],
    [async () => Promise.reject(new Error("offline")), "TCMB’nin USD kuru alınamadı. Kuru currencyRate ile ver."],
    [
      async () => Promise.reject(new TCMBRateError("Bülten yok.")),
      "Bülten yok. Kuru currencyRate ile ver.",
    ],
  ])("a missing rate creates nothing", async (rate, message) => {
    const { portal, create } = setup({ rate });
    const { result } = await create({ recipient, currency: "USD", items: [line] });
    expect(body(result).error).toMatchObject({ code: "currency-rate", message });
    expect(portal.calls).toEqual([]);
  });

  it("derives the discount from the rate and refuses one that disagrees", async () => {
    const { portal, create } = setup();
    await create({ recipient, items: [{ name: "Ders", quantity: 3, unitPrice: 33.33, discountRate: 10 }] });
    expect((draftOf(portal).items as { discountAmount: number }[])[0]!.discountAmount).toBe(10);
    const { result } = await create({
      recipient,
      items: [{ name: "Ders", quantity: 1, unitPrice: 100, discountAmount: 5, discountRate: 10 }],
    });
    expect(body(result).error.fields).toEqual({
      "items.0.discountAmount": "İskonto tutarı iskonto oranına uymuyor. İkisinden yalnızca birini ver.",
    });
  });

  it.each([
    [{ recipient, customerId: "k1", items: [line] }, { customerId: "customerId ya da recipient’tan yalnızca birini ver." }],
    [{ items: [line] }, { customerId: "customerId ya da recipient’tan yalnızca birini ver." }],
    [{ recipient, items: [{ ...line, unitPrice: 10.005 }] }, { "items.0.unitPrice": "Tutarı en çok iki ondalıkla yaz, örneğin 1250.50." }],
    [{ recipient, items: [{ ...line, quantity: 2, unitPrice: 10, discountAmount: 30 }] }, { "items.0.discountAmount": "İskonto satır tutarını geçemez." }],
    [{ recipient: { ...recipient, taxIDOrTRID: "12345" }, items: [line] }, { "recipient.taxIDOrTRID": "VKN 10, TCKN 11 haneli olur. Yalnızca rakam yaz." }],
    [{ recipient, currencyRate: "0", currency: "USD", items: [line] }, { currencyRate: "Kur sıfırdan büyük olmalı." }],
  ])("refuses bad arguments before the portal: %j", async (args, fields) => {
    const { portal, create } = setup();
    const { result } = await create(args);
    expect(body(result).error).toMatchObject({ code: "invalid-input", fields });
    expect(portal.calls).toEqual([]);
  });

  it("answers an unknown country and an unknown customer without creating anything", async () => {
    const { portal, create } = setup();
    const country = await create({ recipient: { ...recipient, country: "Atlantis" }, items: [line] });
    expect(body(country.result).error).toMatchObject({
      code: "invalid-invoice",
      fields: { "recipient.country": "Atlantis GİB’in ülke listesinde yok. Ülkenin Türkçe ya da İngilizce adını yaz, örneğin Almanya." },
    });
    const unknown = await create({ customerId: "nope", items: [line] });
    expect(body(unknown.result).error.code).toBe("unknown-customer");
    expect(portal.calls).toEqual([]);
  });

  it("applies a saved customer's defaults, and reports its bad data under customerId", async () => {
    const saved = customer({
      id: "k1",
      title: "Çınar Ltd",
      taxIDOrTRID: "1234567890",
      fullAddress: "Ankara",
      currency: "EUR",
      VATRate: 10,
      dueDays: 30,
    });
    const broken = customer({ id: "k2", title: "Eksik", taxIDOrTRID: "1234567890" });
    const { portal, create, created } = setup({ customers: [saved, broken], rate: async () => 38 });
    const { result, activity } = await create({ customerId: "k1", date: "10/01/2026", items: [line] });
    expect(body(result)).toMatchObject({ currency: "EUR", paymentTotal: 1100 });
    expect(draftOf(portal)).toMatchObject({ currency: "EUR", title: "Çınar Ltd" });
    expect((created[0]!.form as { advancedFields: { dueDate: string } }).advancedFields.dueDate).toBe("09/02/2026");
    expect(activity.summary).toBe("1 satır, kayıtlı müşteri");

    const bad = await create({ customerId: "k2", items: [line] });
    expect(body(bad.result).error).toMatchObject({ code: "invalid-invoice", fields: { customerId: "Adresi yaz" } });
  });

  it("gives a recipient matching a saved customer that customer's defaults", async () => {
    const saved = customer({ id: "k1", title: "IŞIK YAPI A.Ş.", taxIDOrTRID: "1234567890", fullAddress: "Eski adres", VATRate: 10 });
    const { portal, create } = setup({ customers: [saved] });
    await create({ recipient: { ...recipient, title: "Işık Yapı A.Ş." }, items: [line] });
    expect(draftOf(portal)).toMatchObject({ fullAddress: "Moda Cad. 1" });
    expect((draftOf(portal).items as { VATRate: number }[])[0]!.VATRate).toBe(10);
  });

  it("says the draft was made but not listed when its uuid was not found", async () => {
    const { portal, create } = setup();
    portal.client.createDraftInvoice = async (_session, draft) => ({ uuid: "", date: draft.date, response: { data: "" } }) as never;
    const { result } = await create({ recipient, items: [line] });
    expect(body(result)).toMatchObject({
      uuid: null,
      message: "Taslak oluşturuldu ama GİB listesinde görünmedi. Korvane’deki Faturalar’da kontrol et, sonra SMS ile onayla.",
    });
  });

  it("tells the user to sign in Korvane when agents may not act", async () => {
    const { create } = setup({ actionsAllowed: false });
    const { result } = await create({ recipient, items: [line] });
    expect(body(result).message).toBe("Taslak oluşturuldu, Korvane’de SMS ile onayla.");
  });
});

describe("duplicate_invoice", () => {
  it("repeats the source's recipient, type, İstisna code and lines with today's date", async () => {
    const portal = fakePortal();
    portal.add({
      uuid: "src",
      date: "05/01/2026",
      status: "Onaylandı",
      detail: {
        aliciUnvan: "Globex GmbH",
        vknTckn: " 2222222222 ",
        bulvarcaddesokak: "Hauptstr. 1",
        ulke: "Almanya",
        faturaTipi: "ISTISNA",
        paraBirimi: "EUR",
        not: "301 - 11/1-a Mal ihracatı. Bu fatura 3065 sayılı KDV Kanunu'nun 11/1-a maddesi uyarınca mal ihracatı kapsamında KDV'den istisnadır.",
        malHizmetTable: [{ malHizmet: "Yazılım", miktar: 2, birimFiyat: 500, kdvOrani: 0, birim: "C62", gtip: "8471" }],
      },
    });
    const context = portalContext(portal, { overrides: { currencyRate: async () => 40 } });
    const { result } = await runMcpTool(context, "duplicate_invoice", { uuid: "src" }, signal);
    expect(body(result)).toMatchObject({ currency: "EUR", date: "15/01/2026", recipient: "Globex GmbH", paymentTotal: 1000 });
    const draft = portal.invoices.at(-1)!.detail.draft as Record<string, unknown>;
    expect(draft).toMatchObject({ invoiceType: "ISTISNA", taxIDOrTRID: "2222222222", currencyRate: "40.0000" });
    expect(draft.note).toMatch(/^301 - /u);
    expect((draft.items as { gtip: string }[])[0]!.gtip).toBe("8471");
  });

  it.each([
    [{ faturaTipi: "TEVKIFAT" }, "unsupported-type", undefined],
    [{ bulvarcaddesokak: "" }, "invalid-invoice", { "recipient.fullAddress": "Boş olamaz." }],
  ])("refuses a source it cannot repeat: %j", async (detail, code, fields) => {
    const portal = fakePortal();
    portal.add({ uuid: "src", date: "05/01/2026", status: "Onaylandı", detail: { bulvarcaddesokak: "Adres", ...detail } });
    const { result } = await runMcpTool(portalContext(portal), "duplicate_invoice", { uuid: "src" }, signal);
    const error = body(result).error;
    expect(error.code).toBe(code);
    if (fields) {
      expect(error.fields).toEqual(fields);
      expect(error.message).toBe("Taslak oluşturulmadı: kaynak faturanın bazı bilgileri eksik ya da hatalı.");
    }
    expect(portal.calls).not.toContain("createDraftInvoice");
  });
});

describe("download_invoice", () => {
  function setup() {
    const portal = fakePortal();
    portal.add({ uuid: "draft", date: "05/01/2026" });
    portal.add({ uuid: "signed", date: "05/01/2026", status: "Onaylandı", detail: { ulke: "Almanya" } });
    portal.add({ uuid: "gone", date: "05/01/2026", status: "Onaylandı" });
    Object.assign(portal.invoices[2]!.row, { iptalItiraz: "0", iptalItirazDurumu: "1" });
    const requests: unknown[] = [];
    const context = portalContext(portal, {
      overrides: {
        download: async (request) => {
          requests.push(request);
          return { name: "Fatura.pdf", path: "/home/u/İndirilenler/Fatura.pdf" };
        },
      },
    });
    return { context, requests };
  }

  it("saves a signed invoice in the recipient's language", async () => {
    const { context, requests } = setup();
    const { result, activity } = await runMcpTool(context, "download_invoice", { uuid: "signed" }, signal);
    expect(body(result)).toMatchObject({
      file: "Fatura.pdf",
      message: "İndirilenler’e kaydedildi.",
      path: "/home/u/İndirilenler/Fatura.pdf",
      uuid: "signed",
    });
    expect(requests[0]).toMatchObject({ format: "korvane-pdf", language: "en", invoice: { ettn: "signed" } });
    expect(activity).toMatchObject({ result: "Fatura.pdf", summary: "Korvane PDF" });
    await runMcpTool(context, "download_invoice", { uuid: "gone", format: "earsiv-zip" }, signal);
    expect(requests[1]).toMatchObject({ format: "earsiv-zip", invoice: { ettn: "gone" } });
  });

  it.each([
    [{ uuid: "draft" }, "not-signed", "Taslak durumundaki faturanın indirilecek bir belgesi yok. Önizleme için get_invoice’ı html ile kullan."],
    [{ uuid: "gone" }, "cancelled", "İptal edilen faturanın Korvane PDF’i yok. earsiv-pdf ile e-Arşiv PDF’ini indir."],
    [{ uuid: "nope" }, "not-found", undefined],
  ])("refuses %j", async (args, code, message) => {
    const { context, requests } = setup();
    const { result } = await runMcpTool(context, "download_invoice", args, signal);
    const error = body(result).error;
    expect(error.code).toBe(code === "not-found" ? "not-found" : code);
    if (message) expect(error.message).toBe(message);
    expect(requests).toEqual([]);
  });
});
