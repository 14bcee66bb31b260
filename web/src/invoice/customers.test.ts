import { describe, expect, it } from "vitest";
import { createBlankInvoiceForm, type Customer, type InvoiceItem, type Service } from "../records/index.ts";
import {
  applyCustomerToForm,
  commonCustomerCurrency,
  customerDefaults,
  customerDefaultsFromForm,
  customerDisplayName,
  findCustomerByTaxId,
  findSavedCustomer,
  isForeignCustomer,
  normalizeCustomerCountry,
  sameNameTurkish,
  sortByLastInvoiced,
  upperName,
  upsertSavedCustomer,
} from "./customers.ts";
import { localDay } from "./dates.ts";
import { ISTISNA_CODES } from "./istisna.ts";
import { fillServiceCurrency, mergeSavedServices } from "./services.ts";

let counter = 0;
const ids = () => `new-${++counter}`;

function customer(over: Partial<Customer> = {}): Customer {
  return {
    id: "c1",
    taxIDOrTRID: "1234567890",
    taxOffice: "Kadıköy",
    title: "Acme A.Ş.",
    name: "",
    surname: "",
    fullAddress: "Moda",
    country: "",
    city: "İstanbul",
    district: "",
    ...over,
  };
}

function service(over: Partial<Service> = {}): Service {
  return {
    id: "s1",
    name: "Danışmanlık",
    quantity: 1,
    unitPrice: 100,
    VATRate: 20,
    unitType: "HUR",
    discountRate: 0,
    discountAmount: 0,
    discountReason: "",
    gtip: "",
    currency: "TRY",
    ...over,
  };
}

function line(over: Partial<InvoiceItem> = {}): InvoiceItem {
  const { currency: _currency, ...fields } = service({ id: "l1", unitPrice: 150 });
  return { ...fields, ...over };
}

describe("names and kinds", () => {
  it.each([
    [{ title: "  ", name: "Ali", surname: "" }, "Ali"],
    [{ title: " Acme ", name: "Ali", surname: "Veli" }, "Acme"],
    [{ title: "", name: " Ali ", surname: " Veli " }, "Ali Veli"],
    [{ title: "", name: "", surname: "" }, ""],
  ])("display name of %j is %j", (fields, name) => {
    expect(customerDisplayName(fields)).toBe(name);
  });

  it.each([
    [{ taxIDOrTRID: "2222222222", country: "Türkiye" }, true],
    [{ taxIDOrTRID: "", country: "Almanya" }, true],
    [{ taxIDOrTRID: "1234567890", country: " Türkiye " }, false],
    [{ taxIDOrTRID: "1234567890", country: "" }, false],
  ])("%j is foreign: %s", (fields, foreign) => {
    expect(isForeignCustomer(fields)).toBe(foreign);
  });

  it("gives foreign customers ISTISNA in English without a currency", () => {
    for (const c of [customer({ taxIDOrTRID: "2222222222", country: "Türkiye" }), customer({ taxIDOrTRID: "", country: "Almanya" })]) {
      expect(customerDefaults(c)).toEqual({ invoiceType: "ISTISNA", pdfLanguage: "en" });
    }
    expect(customerDefaults(customer())).toEqual({ currency: "TRY", invoiceType: "SATIS", pdfLanguage: "tr" });
    expect(customerDefaults(customer({ currency: "EUR", pdfLanguage: "both", dueDays: 30, VATRate: 10 }))).toEqual({
      currency: "EUR",
      dueDays: 30,
      invoiceType: "SATIS",
      pdfLanguage: "both",
      VATRate: 10,
    });
  });

  it.each([
    ["IRMAK", "ırmak", true],
    ["IRMAK", "irmak", true],
    ["ırmak", "irmak", false],
    ["ACME  LTD", "Acme Ltd", true],
    [" Şeker ", "ŞEKER", true],
    ["Straße", "STRASSE", true],
    ["Acme", "Acme Ltd", false],
  ])("%j and %j are the same name: %s", (a, b, same) => {
    expect(sameNameTurkish(a, b)).toBe(same);
    expect(sameNameTurkish(b, a)).toBe(same);
  });

  it("upper-cases names under Turkish rules", () => {
    expect(upperName("  istanbul   ilaç ")).toBe("İSTANBUL İLAÇ");
  });
});

describe("finding and ordering customers", () => {
  const list = [customer(), customer({ id: "c2", taxIDOrTRID: "2222222222", title: "Foreign" })];

  it("finds by number and name together, or by number alone except placeholders", () => {
    expect(findSavedCustomer(list, " 1234567890 ", "ACME A.Ş.")?.id).toBe("c1");
    expect(findSavedCustomer(list, "1234567890", "Başka")).toBeUndefined();
    expect(findSavedCustomer(list, "", "Acme A.Ş.")).toBeUndefined();
    expect(findCustomerByTaxId(list, "1234567890")?.id).toBe("c1");
    expect(findCustomerByTaxId(list, "2222222222")).toBeUndefined();
  });

  it.each([
    ["the placeholder number in the same country", "2222222222", "Almanya", "de"],
    ["the placeholder number in another country", "2222222222", "Fransa", "fr"],
    ["the placeholder number in a country no customer has", "2222222222", "İtalya", undefined],
    ["the placeholder number without a country to tell them apart", "2222222222", undefined, "de"],
    ["a real number, where the country does not count", "1234567890", "Fransa", "tr"],
  ])("tells customers of one name apart by country on %s", (_name, taxId, country, found) => {
    const acme = [
      customer({ id: "de", taxIDOrTRID: "2222222222", title: "Acme GmbH", country: "Almanya" }),
      customer({ id: "fr", taxIDOrTRID: "2222222222", title: "Acme GmbH", country: "Fransa" }),
      customer({ id: "tr", taxIDOrTRID: "1234567890", title: "Acme GmbH", country: "Türkiye" }),
    ];
    expect(findSavedCustomer(acme, taxId, "ACME GMBH", country)?.id).toBe(found);
  });

  it("sorts by the last invoice, never invoiced last, ties in order", () => {
    const a = customer({ id: "a", lastInvoicedAt: "2026-01-01T00:00:00.000Z" });
    const b = customer({ id: "b" });
    const c = customer({ id: "c", lastInvoicedAt: "2026-02-01T00:00:00.000Z" });
    const d = customer({ id: "d" });
    expect(sortByLastInvoiced([b, a, d, c]).map((x) => x.id)).toEqual(["c", "a", "b", "d"]);
  });
});

describe("upsertSavedCustomer", () => {
  const now = new Date(Date.UTC(2026, 0, 15, 9, 30));

  it("appends a customer with the same number but another name", () => {
    const result = upsertSavedCustomer([customer()], customer({ title: "Başka Ltd" }), {}, ids, now);
    expect(result.added).toBe(true);
    expect(result.customers).toHaveLength(2);
    expect(result.customers[1]).toMatchObject({ title: "Başka Ltd", lastInvoicedAt: "2026-01-15T09:30:00.000Z" });
    expect(result.customers[1]?.id).toMatch(/^new-/);
  });

  it("adds a customer abroad of the same name in another country and leaves the saved one as it was", () => {
    const almanya = customer({ id: "de", taxIDOrTRID: "2222222222", title: "Acme GmbH", country: "Almanya", fullAddress: "Berlin" });
    const fransa = customer({ taxIDOrTRID: "2222222222", title: "Acme GmbH", country: "Fransa", fullAddress: "Paris" });
    const result = upsertSavedCustomer([almanya], fransa, {}, ids, now);
    expect(result.added).toBe(true);
    expect(result.customers[0]).toBe(almanya);
    expect(result.customers[1]).toMatchObject({ country: "Fransa", fullAddress: "Paris" });
    const again = upsertSavedCustomer(result.customers, { ...almanya, fullAddress: "München" }, {}, ids, now);
    expect(again.added).toBe(false);
    expect(again.customers.map((c) => c.fullAddress)).toEqual(["München", "Paris"]);
  });

  it("keeps stored defaults that are absent and overwrites given ones", () => {
    const stored = customer({ dueDays: 30, VATRate: 10 });
    const result = upsertSavedCustomer([stored], customer({ fullAddress: "Yeni" }), { dueDays: undefined, VATRate: 20 }, ids, now);
    expect(result.added).toBe(false);
    expect(result.customers).toEqual([{ ...stored, fullAddress: "Yeni", VATRate: 20, lastInvoicedAt: "2026-01-15T09:30:00.000Z" }]);
  });

  it("keeps a full free-text country over its cut form, never over a listed one", () => {
    const long = "Bağımsız Kuzey Ada Cumhuriyeti";
    const cut = long.slice(0, 20);
    const keep = upsertSavedCustomer([customer({ country: long })], customer({ country: cut }), {}, ids, now);
    expect(keep.customers[0]?.country).toBe(long);
    const listed = upsertSavedCustomer([customer({ country: "Almanya Federal" })], customer({ country: "Almanya" }), {}, ids, now);
    expect(listed.customers[0]?.country).toBe("Almanya");
    const portal = upsertSavedCustomer([customer()], customer({ country: "Amerika Birleşik Dev" }), {}, ids, now);
    expect(portal.customers[0]?.country).toBe("Amerika Birleşik Devletleri");
  });

  it("normalises a stored country to its label, leaving others as they are", () => {
    const c = customer({ country: "Amerika Birleşik Dev" });
    expect(normalizeCustomerCountry(c).country).toBe("Amerika Birleşik Devletleri");
    const plain = customer({ country: "Almanya" });
    expect(normalizeCustomerCountry(plain)).toBe(plain);
  });
});

describe("applyCustomerToForm", () => {
  const today = localDay(2026, 0, 20);

  it("switches the currency and clears the rate and its manual flag", () => {
    const blank = createBlankInvoiceForm(ids);
    const start = { ...blank, invoiceSettings: { ...blank.invoiceSettings, currencyRate: "41" }, advancedFields: { ...blank.advancedFields, currencyRateManual: true } };
    const next = applyCustomerToForm(start, customer({ currency: "EUR" }), today);
    expect(next.invoiceSettings).toEqual({ currency: "EUR", currencyRate: "", invoiceType: "SATIS" });
    expect(next.advancedFields.currencyRateManual).toBe(false);
    const same = applyCustomerToForm({ ...start, invoiceSettings: { ...start.invoiceSettings, currency: "EUR" } }, customer({ currency: "EUR" }), today);
    expect(same.invoiceSettings.currencyRate).toBe("41");
    expect(same.advancedFields.currencyRateManual).toBe(true);
  });

  it("sets the due date from the invoice date, else from today", () => {
    const blank = createBlankInvoiceForm(ids);
    const dated = { ...blank, advancedFields: { ...blank.advancedFields, manualDate: "15/01/2026" } };
    expect(applyCustomerToForm(dated, customer({ dueDays: 30 }), today).advancedFields).toMatchObject({ dueDate: "14/02/2026", dueDays: 30 });
    expect(applyCustomerToForm(blank, customer({ dueDays: 30 }), new Date(2026, 0, 20, 18)).advancedFields.dueDate).toBe("19/02/2026");
  });

  it("fills the recipient, VAT rates and the istisna sentence of a foreign customer", () => {
    const blank = createBlankInvoiceForm(ids);
    const foreign = customer({ id: "f1", taxIDOrTRID: "2222222222", country: "Almanya", istisnaCode: "302", VATRate: 0 });
    const next = applyCustomerToForm({ ...blank, note: "Teşekkürler" }, foreign, today);
    expect(next.recipient).toMatchObject({ id: "f1", taxIDOrTRID: "2222222222", pdfLanguage: "en" });
    expect(next.invoiceSettings).toEqual({ currency: "TRY", currencyRate: "", invoiceType: "ISTISNA", istisnaCode: "302" });
    expect(next.items.map((i) => i.VATRate)).toEqual([0]);
    expect(next.note).toBe(`${ISTISNA_CODES[1]?.sentence}\nTeşekkürler`);
    expect(blank.items[0]?.VATRate).toBe(20);
  });
});

describe("customerDefaultsFromForm", () => {
  it.each([
    ["due after the date, one rate", "10/01/2026", [20, 20], { dueDays: 5, VATRate: 20 }],
    ["due before the date", "20/01/2026", [20], { VATRate: 20 }],
    ["mixed rates", "10/01/2026", [20, 10], { dueDays: 5 }],
    ["a rate not finite", "10/01/2026", [Number.NaN], { dueDays: 5 }],
  ])("%s", (_name, date, rates, expected) => {
    const blank = createBlankInvoiceForm(ids);
    const f = {
      ...blank,
      advancedFields: { ...blank.advancedFields, dueDate: "15/01/2026" },
      items: rates.map((VATRate) => ({ ...blank.items[0]!, VATRate })),
    };
    expect(customerDefaultsFromForm(f, { date, pdfLanguage: "tr" })).toEqual({ currency: "TRY", invoiceType: "SATIS", pdfLanguage: "tr", ...expected });
  });
});

describe("mergeSavedServices", () => {
  it("does not overwrite or duplicate a service in another currency", () => {
    const usd = service({ currency: "USD" });
    expect(mergeSavedServices([usd], [line({ name: "DANIŞMANLIK" })], ids, "TRY")).toEqual([usd]);
  });

  it("does not overwrite a TRY service whose price was converted into EUR", () => {
    const tryService = service();
    const picked = line({ pickedFrom: { id: "s1", converted: true, currency: "TRY" } });
    expect(mergeSavedServices([tryService], [picked], ids, "EUR")).toEqual([tryService]);
  });

  it("overwrites a service in the same currency, keeping its id", () => {
    const merged = mergeSavedServices([service()], [line({ name: " Danışmanlık ", pickedFrom: { id: "s1", converted: false, currency: "TRY" } })], ids, "TRY");
    expect(merged).toEqual([service({ unitPrice: 150 })]);
    expect(merged[0]).not.toHaveProperty("pickedFrom");
  });

  it("appends the first of two new lines and lets the second overwrite it", () => {
    const merged = mergeSavedServices([], [line({ name: "Yeni", unitPrice: 1 }), line({ name: "YENİ", unitPrice: 2 }), line({ name: "  " })], ids, "EUR");
    expect(merged).toHaveLength(1);
    expect(merged[0]).toMatchObject({ name: "YENİ", unitPrice: 2, currency: "EUR" });
    expect(merged[0]?.id).toMatch(/^new-/);
  });
});

describe("currency of old services", () => {
  const invoiced = (currency: string | undefined) => customer({ lastInvoicedAt: "2026-01-01T00:00:00.000Z", ...(currency ? { currency } : {}) });

  it.each([
    [[invoiced("EUR"), invoiced("EUR"), customer({ currency: "USD" })], "EUR"],
    [[invoiced("EUR"), invoiced("USD")], undefined],
    [[invoiced(undefined)], undefined],
    [[], undefined],
  ])("common currency of %#", (customers, currency) => {
    expect(commonCustomerCurrency(customers)).toBe(currency);
  });

  it("fills only services without a currency", () => {
    const { currency: _c, ...bare } = service();
    const filled = fillServiceCurrency([bare, service({ id: "s2", currency: "USD" })], [invoiced("EUR")]);
    expect(filled.map((s) => s.currency)).toEqual(["EUR", "USD"]);
  });
});
