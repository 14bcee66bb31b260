import { describe, expect, it } from "vitest";
import { createPortalClient, type PortalSession } from "./client";
import { buildDraftPayload, pickNewDraftEttn, splitDateRange, type DraftInput, type PortalInvoiceRow } from "./commands";
import { GibError } from "./errors";
import { cannedFetch, json } from "./canned-fetch.test-support";

const session = (): PortalSession => ({ token: "t", cookies: [], baseUrl: "https://p.test" });

// Members the conversion always fills are left out where the payload's defaults are under test.
const draft = (over: Partial<DraftInput> = {}): DraftInput => ({
  date: "05/03/2024",
  time: "10:11:12",
  taxIDOrTRID: "1234567890",
  title: "Acme Ltd",
  fullAddress: "Cadde 1",
  ...({} as Pick<DraftInput, "currency" | "invoiceType" | "taxOffice" | "name" | "surname" | "note">),
  grandTotal: 1234.5,
  totalVAT: 246.9,
  grandTotalInclVAT: 1481.4,
  paymentTotal: 1481.4,
  items: [
    { name: "Danışmanlık", quantity: 1.5, unitPrice: 823, price: 1234.5, VATRate: 20, VATAmount: 246.9 } as DraftInput["items"][number],
  ],
  ...over,
});

describe("draft payload", () => {
  it("writes the portal's members in order, byte for byte", () => {
    const text = JSON.stringify(buildDraftPayload(draft({ items: [{ ...draft().items[0]!, unitPrice: 0.123456789, discountAmount: 1.005 }] })));
    expect(text).toBe(
      '{"faturaUuid":"","belgeNumarasi":"","faturaTarihi":"05/03/2024","saat":"10:11:12","paraBirimi":"TRY",' +
        '"dovzTLkur":"0","faturaTipi":"ISTISNA","hangiTip":"5000/30000","vknTckn":"1234567890","aliciUnvan":"Acme Ltd",' +
        '"aliciAdi":"","aliciSoyadi":"","binaAdi":"","binaNo":"","kapiNo":"","kasabaKoy":"","vergiDairesi":"","ulke":"",' +
        '"bulvarcaddesokak":"Cadde 1","irsaliyeNumarasi":"","irsaliyeTarihi":"","mahalleSemtIlce":"","sehir":" ",' +
        '"postaKodu":"","tel":"","fax":"","eposta":"","websitesi":"","iadeTable":[],"ihracKayitliKarsiBelgeNo":"",' +
        '"yatirimTesvikNumarasi":"","yatirimTesvikTarihi":"05/03/2024","vergiCesidi":" ","malHizmetTable":[{' +
        '"malHizmet":"Danışmanlık","miktar":1.5,"birim":"C62","birimFiyat":"0.12345679","fiyat":"1234.50",' +
        '"iskontoOrani":0,"iskontoTutari":"1.01","iskontoNedeni":"","malHizmetTutari":"1234.50","kdvOrani":"20",' +
        '"vergiOrani":0,"kdvTutari":"246.90","vergininKdvTutari":"0","ozelMatrahTutari":"0",' +
        '"hesaplananotvtevkifatakatkisi":"0","gtip":""}],"tip":"İskonto","matrah":"1234.50",' +
        '"malhizmetToplamTutari":"1234.50","toplamIskonto":"0.00","hesaplanankdv":"246.90","vergilerToplami":"246.90",' +
        '"vergilerDahilToplamTutar":"1481.40","odenecekTutar":"1481.40","not":"","siparisNumarasi":"","siparisTarihi":"",' +
        '"fisNo":"","fisTarihi":"","fisSaati":" ","fisTipi":" ","zRaporNo":"","okcSeriNo":""}',
    );
  });

  it.each([
    [12.5, "12.50"],
    [3, "3.00"],
    [0.123456789, "0.12345679"],
    [1.1234, "1.1234"],
  ])("writes the unit price %d as %s", (unitPrice, text) => {
    expect(buildDraftPayload(draft({ items: [{ ...draft().items[0]!, unitPrice }] })).malHizmetTable).toMatchObject([
      { birimFiyat: text },
    ]);
  });

  it("keeps given empty members and refuses a fractional VAT rate", () => {
    const payload = buildDraftPayload(draft({ city: "", currency: "USD", currencyRate: "32.5", invoiceType: "SATIS" }));
    expect([payload.sehir, payload.paraBirimi, payload.dovzTLkur, payload.faturaTipi]).toEqual(["", "USD", "32.5", "SATIS"]);
    expect(() => buildDraftPayload(draft({ items: [{ ...draft().items[0]!, VATRate: 18.5 }] }))).toThrow(
      new RangeError("KDV oranı tam sayı olmalı: 18.5"),
    );
  });

  // The last guard after validation: a figure that would print in exponent form is never written.
  it.each([
    ["a line of 1e22", { price: 1e22 }],
    ["a unit price of 1e21", { unitPrice: 1e21 }],
    ["a quantity of 1e-7", { quantity: 1e-7 }],
  ])("refuses %s instead of writing it", (_name, change) => {
    expect(() => buildDraftPayload(draft({ items: [{ ...draft().items[0]!, ...change }] }))).toThrow(RangeError);
  });

  it("refuses a total of 1e22", () => {
    expect(() => buildDraftPayload(draft({ grandTotal: 1e22 }))).toThrow(RangeError);
  });
});

describe("date chunks", () => {
  it.each([
    ["01/01/2024", "20/01/2024", [["01/01/2024", "07/01/2024"], ["08/01/2024", "14/01/2024"], ["15/01/2024", "20/01/2024"]]],
    ["05/03/2024", "05/03/2024", [["05/03/2024", "05/03/2024"]]],
    ["10/01/2024", "01/01/2024", [["10/01/2024", "01/01/2024"]]],
    ["31/02/2024", "05/03/2024", [["31/02/2024", "05/03/2024"]]],
    ["28-02-2024", "06-03-2024", [["28/02/2024", "05/03/2024"], ["06/03/2024", "06/03/2024"]]],
  ])("cuts %s to %s", (start, end, chunks) => {
    expect(splitDateRange(start, end).map((c) => [c.startDate, c.endDate])).toEqual(chunks);
  });
});

describe("listing", () => {
  it("asks chunk by chunk and drops ETTNs already seen", async () => {
    const { fetch, sent } = cannedFetch([
      { body: json({ data: [{ ettn: "a" }, { ettn: "" }, { x: 1 }] }) },
      { body: json({ data: [{ ettn: "a", n: 2 }, { ettn: "b" }, { x: 1 }] }) },
    ]);
    const rows = await createPortalClient({ fetch }).getDrafts(session(), "01/01/2024", "10/01/2024");
    expect(rows).toEqual([{ ettn: "a" }, { ettn: "" }, { x: 1 }, { ettn: "b" }, { x: 1 }]);
    expect(sent.map((r) => JSON.parse(decodeURIComponent(r.init.body!.split("&jp=")[1]!)))).toEqual([
      { baslangic: "01/01/2024", bitis: "07/01/2024", hangiTip: "5000/30000", table: [] },
      { baslangic: "08/01/2024", bitis: "10/01/2024", hangiTip: "5000/30000", table: [] },
    ]);
  });

  it("stops before the next chunk when aborted and on a row-level error", async () => {
    const controller = new AbortController();
    const { fetch, sent } = cannedFetch([{ body: json({ data: [] }) }]);
    const client = createPortalClient({
      fetch: async (url, init) => {
        const response = await fetch(url, init);
        controller.abort(new Error("stop"));
        return response;
      },
    });
    await expect(client.getDrafts(session(), "01/01/2024", "10/01/2024", { signal: controller.signal })).rejects.toThrow("stop");
    expect(sent).toHaveLength(1);
    const failing = cannedFetch([{ body: json({ data: [{ error: "Tarih aralığı çok uzun" }] }) }]);
    await expect(createPortalClient({ fetch: failing.fetch }).getDrafts(session(), "01/01/2024", "02/01/2024")).rejects.toMatchObject({
      code: "range-too-long",
    });
  });
});

describe("new draft ETTN", () => {
  const row = (over: Partial<PortalInvoiceRow>): PortalInvoiceRow => ({
    ettn: "x",
    belgeTarihi: "05-03-2024",
    onayDurumu: "Onaylanmadı",
    aliciUnvanAdSoyad: "ACME LTD",
    belgeNumarasi: "GIB1",
    ...over,
  });
  it.each([
    ["takes the greater number of the recipient's drafts", [row({ ettn: "a" }), row({ ettn: "b", belgeNumarasi: "GIB2" })], draft(), "b"],
    ["the earlier row wins a tie", [row({ ettn: "a" }), row({ ettn: "b" })], draft(), "a"],
    [
      "matches name and surname in any Turkish case",
      [row({ ettn: "a", aliciUnvanAdSoyad: "ayşe ılgın" }), row({ ettn: "b", aliciUnvanAdSoyad: "OTHER", belgeNumarasi: "GIB9" })],
      draft({ title: "", name: "Ayşe", surname: "Ilgın" }),
      "a",
    ],
    ["never takes another customer's draft", [row({ aliciUnvanAdSoyad: "BAŞKA MÜŞTERİ" })], draft(), ""],
    ["ignores signed rows and other days", [row({ onayDurumu: "Onaylandı" }), row({ belgeTarihi: "06/03/2024" })], draft(), ""],
    ["a row without a text ETTN gives nothing", [row({ ettn: 5 })], draft(), ""],
  ])("%s", (_label, rows, input, ettn) => {
    expect(pickNewDraftEttn(rows, input)).toBe(ettn);
  });

  it("gives an empty ETTN when the lookup fails, and fails a reply without the success text", async () => {
    const created = cannedFetch([{ body: json({ data: "Faturanız başarıyla oluşturulmuştur." }) }, { status: 502, body: "" }]);
    const result = await createPortalClient({ fetch: created.fetch }).createDraftInvoice(session(), draft());
    expect(result.uuid).toBe("");
    const refused = cannedFetch([{ body: json({ data: null }) }]);
    await expect(createPortalClient({ fetch: refused.fetch }).createDraftInvoice(session(), draft())).rejects.toMatchObject({
      code: "unknown",
      message: "Fatura oluşturulamadı",
    });
  });
});

describe("signing and identity", () => {
  it.each([
    [{ sonuc: "1" }, undefined],
    [{ sonuc: 1 }, undefined],
    [{ sonuc: "0" }, ["sms-code-wrong", "SMS şifresi hatalı"]],
    [{ sonuc: 0, msg: " Şifre yanlış " }, ["sms-code-wrong", "Şifre yanlış"]],
    [{}, ["unknown", "GİB imzalamayı doğrulamadı"]],
    [{ sonuc: "2", msg: "Bekleyiniz" }, ["unknown", "Bekleyiniz"]],
  ])("reply data %j", async (data, expected) => {
    const { fetch } = cannedFetch([{ body: json({ data }) }]);
    const outcome = createPortalClient({ fetch }).verifyAndSign(session(), "123456", "oid", ["e1"]);
    if (expected === undefined) {
      await expect(outcome).resolves.toEqual({ data });
    } else {
      const error = await outcome.catch((e: unknown) => e);
      expect(error).toBeInstanceOf(GibError);
      expect([(error as GibError).code, (error as GibError).message]).toEqual(expected);
    }
  });

  it("reads the identity and the taxpayer", async () => {
    const { fetch } = cannedFetch([
      { body: json({ data: { unvan: " ", ad: "Ayşe", soyad: " Yılmaz ", vknTckn: "1", vergiDairesi: 3 } }) },
      { body: json({ data: "x" }) },
      { body: json({ data: { vergiDairesi: "Şişli" } }) },
    ]);
    const client = createPortalClient({ fetch });
    expect(await client.getUserInfo(session())).toEqual({ name: "Ayşe Yılmaz", taxID: "1", taxOffice: "" });
    expect(await client.getUserInfo(session())).toEqual({ name: "", taxID: "", taxOffice: "" });
    expect(await client.getTaxpayer(session(), "1")).toBeUndefined();
  });

  it("fails the SMS start with sms-failed texts", async () => {
    const noPhone = cannedFetch([{ body: json({ data: {} }) }]);
    await expect(createPortalClient({ fetch: noPhone.fetch }).startSMSSign(session())).rejects.toMatchObject({
      code: "sms-failed",
      message: "SMS onay için kayıtlı telefon numarası bulunamadı",
    });
    const refused = cannedFetch([{ body: json({ error: "1", messages: [{ text: "Numara geçersiz" }] }) }]);
    await expect(createPortalClient({ fetch: refused.fetch }).startSMSSign(session())).rejects.toMatchObject({ code: "sms-failed" });
  });
});
