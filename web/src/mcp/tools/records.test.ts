import { describe, expect, it } from "vitest";
import { runMcpTool } from "../mcp-tools";
import { createToolState } from "../state";
import type { TestCompany } from "../tool-context.test-support";
import { bodyOf, customer, fakeCompany, service } from "./fake-company.test-support";

const signal = new AbortController().signal;
type TestCompanyRecords = Pick<TestCompany, "customers" | "services">;
const VKN = "1234567808";
const OTHER_VKN = "1234567816";
const COUNTRY_TEXT = " GİB’in ülke listesinde yok. Ülkenin Türkçe ya da İngilizce adını yaz, örneğin Almanya.";

describe("create_customer", () => {
  it.each([
    [{ title: "Acme", fullAddress: "Cadde 1" }, "taxIDOrTRID", "VKN ya da TCKN yaz"],
    [{ title: "Acme", taxIDOrTRID: "2222222222" }, "country", "Yurt dışındaki müşterinin ülkesini seç"],
    [{ title: "Acme", taxIDOrTRID: "2222222222", country: "Narnia" }, "country", `Narnia${COUNTRY_TEXT}`],
    [{ taxIDOrTRID: VKN, name: "Ada" }, "title", "Kişiyse soyadı da yaz, şirketse unvanı yaz"],
    [{ title: "Acme", taxIDOrTRID: VKN, invoiceType: "ISTISNA", VATRate: 20 }, "VATRate", undefined],
  ])("refuses %j under %s and saves nothing", async (args, field, message) => {
    const { context, live } = fakeCompany({ id: "c1", name: "Acme" });
    const { result } = await runMcpTool(context, "create_customer", args, signal);
    const { error } = bodyOf(result);
    expect(error).toMatchObject({ code: "invalid-customer", message: "Kaydedilmedi: bazı bilgiler eksik ya da hatalı." });
    expect(typeof error.fields[field]).toBe("string");
    if (message !== undefined) expect(error.fields[field]).toBe(message);
    expect(live.customers).toEqual([]);
  });

  it("saves a customer abroad with the Turkish country name and the defaults of abroad", async () => {
    const { context, live } = fakeCompany({ id: "c1", name: "Acme" });
    const { result, activity } = await runMcpTool(
      context,
      "create_customer",
      { title: "Globex GmbH", taxIDOrTRID: "2222222222", country: "germany", fullAddress: "Berlin" },
      signal,
    );
    const body = bodyOf(result);
    expect(body.message).toBe("Müşteri kaydedildi.");
    expect(body.customer).toMatchObject({ country: "Almanya", defaults: { invoiceType: "ISTISNA", pdfLanguage: "en" } });
    expect(body.warnings).toBeUndefined();
    expect(live.customers).toEqual([expect.objectContaining({ id: body.customer.id, country: "Almanya", title: "Globex GmbH" })]);
    expect(activity).toMatchObject({ ok: true, result: "Globex GmbH", summary: "Globex GmbH" });
  });

  it("refuses one with the same VKN and name (Turkish letter case) and warns about the company's own VKN", async () => {
    const saved = customer({ id: "k1", title: "IŞIK YAPI", taxIDOrTRID: VKN });
    const { context, live } = fakeCompany({ id: "c1", name: "Acme", taxID: OTHER_VKN, customers: [saved] });
    const twice = await runMcpTool(context, "create_customer", { title: "ışık yapı", taxIDOrTRID: VKN }, signal);
    expect(bodyOf(twice.result).error).toMatchObject({ code: "exists", id: "k1" });
    expect(live.customers).toEqual([saved]);

    const own = await runMcpTool(context, "create_customer", { name: "Ada", surname: "Kaya", taxIDOrTRID: OTHER_VKN }, signal);
    expect(bodyOf(own.result).warnings).toEqual({
      taxIDOrTRID: "Alıcının VKN / TCKN’si senin şirketininkiyle aynı. Kendine fatura kesmediğinden emin ol.",
    });
    expect(own.activity.summary).toBe("Ada Kaya");
  });

  it("keeps an agent's markup as plain text", async () => {
    const { context, live } = fakeCompany({ id: "c1", name: "Acme" });
    const title = '<img src=x onerror="alert(1)">';
    const { result } = await runMcpTool(context, "create_customer", { title, taxIDOrTRID: VKN }, signal);
    expect(bodyOf(result).customer.title).toBe(title);
    expect(live.customers[0]!.title).toBe(title);
  });
});

describe("update_customer", () => {
  const home = customer({ id: "tr", title: "Yerli", taxIDOrTRID: VKN, country: "Türkiye", currency: "USD" });
  const abroad = customer({ id: "de", title: "Globex", taxIDOrTRID: "2222222222", country: "Almanya", currency: "EUR" });

  it.each([
    ["tr", "TRY"],
    ["de", undefined],
  ])("a currency given as null removes the default of %s", async (id, shown) => {
    const { context, live } = fakeCompany({ id: "c1", name: "Acme", customers: [home, abroad] });
    const { result } = await runMcpTool(context, "update_customer", { id, currency: null }, signal);
    const body = bodyOf(result);
    expect(body.message).toBe("Müşteri güncellendi.");
    expect(body.customer.defaults.currency).toBe(shown);
    expect(live.customers.find((c) => c.id === id)).not.toHaveProperty("currency");
  });

  it("stores a VKN written with spaces and a dash as its digits, in the customer's place", async () => {
    const { context, live } = fakeCompany({ id: "c1", name: "Acme", customers: [abroad, home] });
    await runMcpTool(context, "update_customer", { id: "tr", taxIDOrTRID: "123 456-7816" }, signal);
    expect(live.customers.map((c) => [c.id, c.taxIDOrTRID])).toEqual([
      ["de", "2222222222"],
      ["tr", OTHER_VKN],
    ]);
  });

  it("refuses an unknown id and a VKN and name another customer has", async () => {
    const twin = customer({ id: "twin", title: "Yerli", taxIDOrTRID: OTHER_VKN });
    const { context, live } = fakeCompany({ id: "c1", name: "Acme", customers: [home, twin] });
    const unknown = await runMcpTool(context, "update_customer", { id: "nope", title: "X" }, signal);
    expect(bodyOf(unknown.result).error).toMatchObject({
      code: "unknown-customer",
      message: "Bu müşteri kayıtlı değil. Kayıtlı müşterileri list_customers ile listele.",
    });
    const clash = await runMcpTool(context, "update_customer", { id: "tr", taxIDOrTRID: OTHER_VKN }, signal);
    expect(bodyOf(clash.result).error).toMatchObject({
      code: "exists",
      id: "twin",
      message: "Bu VKN / TCKN ve adla başka bir müşteri kayıtlı.",
    });
    expect(live.customers).toEqual([home, twin]);
  });
});

describe("deleting records", () => {
  it.each([
    ["delete_customer", { customers: [customer({ id: "k1", title: "Acme Müşteri", taxIDOrTRID: VKN })] }, "customer-deleted", "Acme Müşteri"],
    ["delete_service", { services: [service({ id: "k1", name: "Bakım" })] }, "service-deleted", "Bakım"],
  ] as [string, TestCompanyRecords, string, string][])("%s is refused with actions off, then removes the record and tells the user", async (tool, records, kind, name) => {
    const state = createToolState();
    const off = fakeCompany({ id: "c1", name: "Acme", ...records }, { state });
    const refused = await runMcpTool(off.context, tool, { id: "k1" }, signal);
    expect(bodyOf(refused.result).error.code).toBe("actions-off");
    expect(off.live.customers.length + off.live.services.length).toBe(1);

    const on = fakeCompany({ id: "c1", name: "Acme", ...records }, { actionsAllowed: true, state });
    const { result, activity } = await runMcpTool(on.context, tool, { id: "k1" }, signal);
    expect(bodyOf(result)).toMatchObject({ name });
    expect(on.live.customers.length + on.live.services.length).toBe(0);
    expect(on.actions).toEqual([{ kind, name }]);
    expect(activity.result).toBe(`${name} silindi`);

    for (let i = 0; i < 9; i++) await runMcpTool(on.context, tool, { id: "gone" }, signal);
    const limited = await runMcpTool(on.context, tool, { id: "k1" }, signal);
    expect(bodyOf(limited.result).error).toMatchObject({ code: "rate-limit", retryAfterSeconds: 60 });
  });
});

describe("services", () => {
  const saved = service({ id: "s1", name: "Işık Bakımı", currency: "USD", discountRate: 10 });

  it("refuses a name that differs only in Turkish letter case or white space", async () => {
    const { context, live } = fakeCompany({ id: "c1", name: "Acme", services: [saved] });
    const { result } = await runMcpTool(context, "create_service", { name: "  IŞIK   bakımı ", unitPrice: 10 }, signal);
    expect(bodyOf(result).error).toMatchObject({
      code: "exists",
      id: "s1",
      message: "Bu adla bir hizmet zaten kayıtlı. Değiştirmek için update_service’i kullan.",
    });
    expect(live.services).toEqual([saved]);
  });

  it.each([
    [["USD", "USD"], "USD"],
    [["USD", "EUR"], "TRY"],
  ])("without a currency a company whose invoiced customers use %j saves %s", async (currencies, expected) => {
    const customers = currencies.map((currency, i) =>
      customer({ id: `k${i}`, currency, lastInvoicedAt: "2026-01-01T00:00:00Z" }),
    );
    const { context, live } = fakeCompany({ id: "c1", name: "Acme", customers });
    const { result, activity } = await runMcpTool(context, "create_service", { name: " Kurulum ", unitPrice: 1250.5 }, signal);
    expect(bodyOf(result).service).toEqual({
      currency: expected,
      id: "new-1",
      name: "Kurulum",
      quantity: 1,
      unitPrice: 1250.5,
      unitType: "C62",
      VATRate: 20,
    });
    expect(live.services[0]).toMatchObject({ discountAmount: 0, discountReason: "", gtip: "" });
    expect(activity.summary).toBe("Kurulum");
  });

  it.each([
    [{ name: "A", unitPrice: 10.005 }, "unitPrice", "Tutarı en çok iki ondalıkla yaz, örneğin 1250.50."],
    [{ name: "A", unitPrice: 0 }, "unitPrice", "0 değerinden büyük olmalı."],
    [{ name: "   ", unitPrice: 10 }, "name", "Boş olamaz."],
    [{ name: "A", unitPrice: 10, unitType: "XYZ" }, "unitType", "GİB bu birim kodunu tanımıyor. C62, HUR, DAY, MON ya da ANN gibi bir kod yaz."],
  ])("checks the arguments of %j", async (args, field, message) => {
    const { context } = fakeCompany({ id: "c1", name: "Acme" });
    const { result } = await runMcpTool(context, "create_service", args, signal);
    expect(bodyOf(result).error.fields[field]).toBe(message);
  });

  it("updates in place, may keep its own name, refuses another's and an unknown id", async () => {
    const other = service({ id: "s2", name: "Kurulum" });
    const { context, live } = fakeCompany({ id: "c1", name: "Acme", services: [saved, other] });
    const kept = await runMcpTool(context, "update_service", { id: "s1", name: "IŞIK BAKIMI", unitPrice: 99 }, signal);
    expect(bodyOf(kept.result)).toMatchObject({ message: "Hizmet güncellendi.", service: { name: "IŞIK BAKIMI", unitPrice: 99, discountRate: 10 } });
    expect(live.services.map((s) => s.id)).toEqual(["s1", "s2"]);
    const taken = await runMcpTool(context, "update_service", { id: "s1", name: "kurulum" }, signal);
    expect(bodyOf(taken.result).error).toEqual({
      message: "Bu adla başka bir hizmet kayıtlı.",
      code: "exists",
      company: { id: "c1", name: "Acme" },
    });
    const unknown = await runMcpTool(context, "get_service", { id: "nope" }, signal);
    expect(bodyOf(unknown.result).error.code).toBe("unknown-service");
  });

  it("lists by words of the name and leaves a zero discount out", async () => {
    const { context } = fakeCompany({ id: "c1", name: "Acme", services: [saved, service({ id: "s2", name: "Kurulum" })] });
    const all = await runMcpTool(context, "list_services", {}, signal);
    expect(bodyOf(all.result).services[1]).not.toHaveProperty("discountRate");
    expect(all.activity.result).toBe("2 hizmet");
    const found = await runMcpTool(context, "list_services", { query: "isik" }, signal);
    expect(bodyOf(found.result).services.map((s: { id: string }) => s.id)).toEqual(["s1"]);
  });
});

describe("companies", () => {
  it("list_companies takes no company and adds a warning where the portal's VKN differs", async () => {
    const rows = [
      { active: true, gibLogin: "ready" as const, gibTaxID: OTHER_VKN, id: "c1", legalName: "Acme A.Ş.", name: "Acme", taxID: VKN },
      { active: false, gibLogin: "needs-login" as const, id: "c2", legalName: "", name: "Beta", taxID: "" },
    ];
    const { context } = fakeCompany({ id: "c1", name: "Acme" }, { overrides: { companies: () => rows } });
    const { result, activity } = await runMcpTool(context, "list_companies", {}, signal);
    const body = bodyOf(result);
    expect(body).not.toHaveProperty("company");
    expect(body.companies[0].warning).toContain(`VKN ${OTHER_VKN}`);
    expect(body.companies[1]).toEqual(rows[1]);
    expect(activity).toMatchObject({ ok: true, result: "2 şirket", summary: "Şirketleri listele" });
    const named = await runMcpTool(context, "list_companies", { company: "c2" }, signal);
    expect(bodyOf(named.result)).not.toHaveProperty("company");
  });

  it("get_company_details shows the details without the logo, the portal identity and its warning", async () => {
    const { context } = fakeCompany({
      id: "c1",
      name: "Acme",
      companyInfo: { name: "Acme A.Ş.", taxID: VKN, logo: "data:image/png;base64,AAAA", pdfStyle: "fancy" as never },
      gibIdentity: { name: "BAŞKA", taxID: OTHER_VKN, taxOffice: "Kadıköy" },
    });
    const body = bodyOf((await runMcpTool(context, "get_company_details", {}, signal)).result);
    expect(body).not.toHaveProperty("logo");
    expect(body).toMatchObject({
      name: "Acme A.Ş.",
      hasLogo: true,
      pdfStyle: "classic",
      gib: { name: "BAŞKA", taxID: OTHER_VKN, taxOffice: "Kadıköy" },
    });
    expect(body.warnings.taxID).toContain("BAŞKA");
  });
});

describe("update_company_details", () => {
  const info = { name: "Acme A.Ş.", taxID: VKN, iban: "TR33 0006 1005 1978 6457 8413 26", phone: "+90 532 123 45 67" };

  it("takes the stored forms, clears a field given empty and tells the user", async () => {
    const { context, live, actions } = fakeCompany({ id: "c1", name: "Acme", companyInfo: info }, { actionsAllowed: true });
    const { result, activity } = await runMcpTool(
      context,
      "update_company_details",
      { iban: "", phone: "+90", swiftCode: "tczb tr2a xxx", pdfStyle: "minimal", email: " muhasebe@acme.com.tr " },
      signal,
    );
    expect(live.companyInfo).toMatchObject({ iban: "", phone: "", swiftCode: "TCZBTR2AXXX", pdfStyle: "minimal", email: "muhasebe@acme.com.tr", name: "Acme A.Ş." });
    expect(bodyOf(result)).toMatchObject({ message: "Firma bilgileri güncellendi.", details: { iban: "", pdfStyle: "minimal", hasLogo: false } });
    expect(activity.result).toBe("phone, email, iban, swiftCode, pdfStyle");
    expect(actions).toEqual([{ kind: "company-details-updated" }]);
  });

  it.each([
    [{ iban: "TR33 0006 1005 1978 6457 8413 27", name: "Yeni" }, "iban", "Bu IBAN’ın kontrol haneleri tutmuyor. Numarayı kontrol et."],
    [{ phone: "telefon yok", name: "Yeni" }, "phone", "Telefonu ülke koduyla yaz, örneğin +90 532 123 45 67 ya da +49 30 1234 5678"],
    [{ taxID: "1234567809" }, "taxID", "Bu VKN’nin kontrol hanesi tutmuyor. Numarayı kontrol et."],
  ])("refuses %j and changes nothing", async (args, field, message) => {
    const { context, live, actions } = fakeCompany({ id: "c1", name: "Acme", companyInfo: info }, { actionsAllowed: true });
    const before = { ...live.companyInfo };
    const { result } = await runMcpTool(context, "update_company_details", args, signal);
    expect(bodyOf(result).error).toMatchObject({ code: "invalid-input", message: "Kaydedilmedi: bazı bilgiler eksik ya da hatalı." });
    expect(bodyOf(result).error.fields[field]).toBe(message);
    expect(live.companyInfo).toEqual(before);
    expect(actions).toEqual([]);
  });

  it("refuses the VKN of another company and names it", async () => {
    const rows = [
      { active: true, gibLogin: "ready" as const, id: "c1", legalName: "", name: "Acme", taxID: VKN },
      { active: false, gibLogin: "ready" as const, id: "c2", legalName: "", name: "Beta", taxID: OTHER_VKN },
    ];
    const { context, live } = fakeCompany(
      { id: "c1", name: "Acme", companyInfo: info },
      { actionsAllowed: true, overrides: { companies: () => rows } },
    );
    const { result } = await runMcpTool(context, "update_company_details", { taxID: "12345 67816" }, signal);
    const message = "Bu VKN zaten Beta için kayıtlı.";
    expect(bodyOf(result).error).toMatchObject({ code: "duplicate-tax-id", message, fields: { taxID: message }, owner: { id: "c2", name: "Beta" } });
    expect(live.companyInfo.taxID).toBe(VKN);
  });

  it("is gated and limited to five calls a minute", async () => {
    const off = fakeCompany({ id: "c1", name: "Acme" });
    expect(bodyOf((await runMcpTool(off.context, "update_company_details", { name: "X" }, signal)).result).error.code).toBe("actions-off");
    const on = fakeCompany({ id: "c1", name: "Acme" }, { actionsAllowed: true });
    for (let i = 0; i < 5; i++) await runMcpTool(on.context, "update_company_details", { name: `X${i}` }, signal);
    const limited = await runMcpTool(on.context, "update_company_details", { name: "Y" }, signal);
    expect(bodyOf(limited.result).error.code).toBe("rate-limit");
    expect(on.live.companyInfo.name).toBe("X4");
  });
});
