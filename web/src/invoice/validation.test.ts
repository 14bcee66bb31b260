import { describe, expect, it } from "vitest";
import { createBlankInvoiceForm, type Customer, type InvoiceForm } from "../records/index.ts";
import { localDay } from "./dates.ts";
import {
  AMOUNT_TEXTS,
  INVOICE_WINDOW_WARNING,
  ISTISNA_VAT_RULE,
  invoiceFormWarnings,
  istisnaVatProblem,
  nonFiniteItemFields,
  validateInvoiceForm,
} from "./validation.ts";

const TODAY = new Date(2026, 0, 15, 10, 30);
let counter = 0;
const ids = () => `id-${++counter}`;

type FormChanges = {
  recipient?: Partial<InvoiceForm["recipient"]>;
  invoiceSettings?: Partial<InvoiceForm["invoiceSettings"]>;
  advancedFields?: Partial<InvoiceForm["advancedFields"]>;
  item?: Partial<InvoiceForm["items"][number]>;
};

/** A form that passes validation, with the given changes. */
function form(changes: FormChanges = {}): InvoiceForm {
  const blank = createBlankInvoiceForm(ids);
  const item = { ...blank.items[0]!, name: "Danışmanlık", unitPrice: 1000, ...changes.item };
  return {
    ...blank,
    recipient: { ...blank.recipient, taxIDOrTRID: "1234567890", title: "Acme A.Ş.", fullAddress: "Kadıköy", ...changes.recipient },
    invoiceSettings: { ...blank.invoiceSettings, ...changes.invoiceSettings },
    advancedFields: { ...blank.advancedFields, ...changes.advancedFields },
    items: [item],
  };
}

const fieldsOf = (f: InvoiceForm) => validateInvoiceForm(f, TODAY)?.fields ?? {};

describe("validateInvoiceForm", () => {
  it("passes a complete form", () => {
    expect(validateInvoiceForm(form(), TODAY)).toBeUndefined();
  });

  it("reports an empty form in rule order", () => {
    const fields = fieldsOf(createBlankInvoiceForm(ids));
    expect(Object.entries(fields)).toEqual([
      ["recipient.taxIDOrTRID", "VKN ya da TCKN yaz"],
      ["recipient.title", "Unvanı ya da adı ve soyadı yaz"],
      ["recipient.fullAddress", "Adresi yaz"],
      ["items[0].name", "Hizmet adını yaz"],
      ["items[0].unitPrice", "Birim fiyat sıfırdan büyük olmalı"],
    ]);
  });

  it.each([
    ["TRY ignores a leftover rate", { invoiceSettings: { currency: "TRY", currencyRate: "abc" } }, {}],
    ["USD needs a rate", { invoiceSettings: { currency: "USD", currencyRate: " " } }, { "invoiceSettings.currencyRate": "Döviz kurunu yaz" }],
    ["USD with a rate", { invoiceSettings: { currency: "USD", currencyRate: "41,5230" } }, {}],
    ["USD rate in letters", { invoiceSettings: { currency: "USD", currencyRate: "abc" } }, { "invoiceSettings.currencyRate": "Döviz kurunu rakamla yaz, örneğin 41,5230" }],
    ["USD rate 0", { invoiceSettings: { currency: "USD", currencyRate: "0" } }, { "invoiceSettings.currencyRate": "Döviz kuru sıfırdan büyük olmalı" }],
    ["type not issued", { invoiceSettings: { invoiceType: "TEVKIFAT" } }, { "invoiceSettings.invoiceType": "Korvane bu fatura tipini henüz desteklemiyor. Bu faturayı GİB portalından kes." }],
    ["foreign recipient in Türkiye", { recipient: { taxIDOrTRID: "2222222222", country: " Türkiye " } }, { "recipient.country": "Yurt dışı müşteri için Türkiye dışında bir ülke seç" }],
    ["invoice date tomorrow", { advancedFields: { manualDate: "16/01/2026" } }, { "advancedFields.manualDate": "Fatura tarihi bugünden sonra olamaz" }],
    ["invoice date today", { advancedFields: { manualDate: "15/01/2026" } }, {}],
    ["invoice date 8 days ago", { advancedFields: { manualDate: "07/01/2026" } }, {}],
    ["due date on the invoice date", { advancedFields: { manualDate: "10/01/2026", dueDate: "10/01/2026" } }, {}],
    ["due date a day early", { advancedFields: { manualDate: "10/01/2026", dueDate: "09/01/2026" } }, { "advancedFields.dueDate": "Son ödeme tarihi fatura tarihinden önce olamaz" }],
    ["due date before today without a date", { advancedFields: { dueDate: "14/01/2026" } }, { "advancedFields.dueDate": "Son ödeme tarihi fatura tarihinden önce olamaz" }],
    ["due date today without a date", { advancedFields: { dueDate: "15/01/2026" } }, {}],
    ["payment empty", { advancedFields: { paymentTotal: "" } }, {}],
    ["payment Turkish", { advancedFields: { paymentTotal: "1.250,50" } }, {}],
    ["payment negative", { advancedFields: { paymentTotal: "-5" } }, { "advancedFields.paymentTotal": "Ödenecek tutarı rakamla yaz, örneğin 1.250,50" }],
    ["payment of a bare TL", { advancedFields: { paymentTotal: "TL" } }, { "advancedFields.paymentTotal": "Ödenecek tutarı rakamla yaz, örneğin 1.250,50" }],
    ["payment of a bare ₺", { advancedFields: { paymentTotal: " ₺ " } }, { "advancedFields.paymentTotal": "Ödenecek tutarı rakamla yaz, örneğin 1.250,50" }],
    ["payment above the largest amount", { advancedFields: { paymentTotal: "1.000.000.000.000,00" } }, { "advancedFields.paymentTotal": AMOUNT_TEXTS.payment }],
    ["USD rate with a point", { invoiceSettings: { currency: "USD", currencyRate: "36.125" } }, {}],
  ] as [string, FormChanges, Record<string, string>][])("%s", (_name, changes, expected) => {
    expect(fieldsOf(form(changes))).toEqual(expected);
  });

  it.each([
    ["an invoice date", { manualDate: "31/02/2026" }, "advancedFields.manualDate", "Fatura tarihini GG/AA/YYYY biçiminde yaz, örneğin 05/01/2026"],
    ["an invoice date in another form", { manualDate: "2026-01-05" }, "advancedFields.manualDate", "Fatura tarihini GG/AA/YYYY biçiminde yaz, örneğin 05/01/2026"],
    ["an invoice date of blanks", { manualDate: "  " }, "advancedFields.manualDate", "Fatura tarihini GG/AA/YYYY biçiminde yaz, örneğin 05/01/2026"],
    ["an invoice date after a blank", { manualDate: " 05/01/2026" }, "advancedFields.manualDate", "Fatura tarihini GG/AA/YYYY biçiminde yaz, örneğin 05/01/2026"],
    ["a time", { manualTime: "25:00" }, "advancedFields.manualTime", "Saati SS:DD:SS biçiminde yaz, örneğin 14:30:00"],
    ["a time without minutes", { manualTime: "9:30" }, "advancedFields.manualTime", "Saati SS:DD:SS biçiminde yaz, örneğin 14:30:00"],
    ["a time of blanks", { manualTime: " " }, "advancedFields.manualTime", "Saati SS:DD:SS biçiminde yaz, örneğin 14:30:00"],
    ["a dispatch date", { irsaliyeTarihi: "yesterday" }, "advancedFields.irsaliyeTarihi", "İrsaliye tarihini GG/AA/YYYY biçiminde yaz, örneğin 05/01/2026"],
  ])("refuses %s that does not parse instead of sending it", (_name, advancedFields, path, message) => {
    expect(fieldsOf(form({ advancedFields }))).toEqual({ [path]: message });
  });

  it("accepts times with and without seconds", () => {
    expect(fieldsOf(form({ advancedFields: { manualTime: "09:30" } }))).toEqual({});
    expect(fieldsOf(form({ advancedFields: { manualTime: "23:59:59" } }))).toEqual({});
  });

  it.each([
    ["quantity not a number", { quantity: Number.NaN }, { "items[0].quantity": "Miktarı rakamla yaz, örneğin 2 ya da 1,5" }],
    ["quantity 0", { quantity: 0 }, { "items[0].quantity": "Miktar sıfırdan büyük olmalı", "items[0].discountAmount": undefined }],
    ["price not a number", { unitPrice: Number.POSITIVE_INFINITY }, { "items[0].unitPrice": "Birim fiyatı rakamla yaz, örneğin 1.250,50" }],
    ["VAT 18.5", { VATRate: 18.5 }, { "items[0].VATRate": "KDV oranı 0 ile 100 arasında tam sayı olmalı" }],
    ["VAT 101", { VATRate: 101 }, { "items[0].VATRate": "KDV oranı 0 ile 100 arasında tam sayı olmalı" }],
    ["discount rate 101", { discountRate: 101 }, { "items[0].discountRate": "İskonto oranı 0 ile 100 arasında olmalı" }],
    ["discount rate negative", { discountRate: -1 }, { "items[0].discountRate": "İskonto oranı 0 ile 100 arasında olmalı" }],
    ["discount amount negative", { discountAmount: -1 }, { "items[0].discountAmount": "İskonto tutarını rakamla yaz, örneğin 150,00" }],
    ["discount equal to the gross", { discountAmount: 1000 }, {}],
    ["discount a cent over the gross", { discountAmount: 1000.01 }, { "items[0].discountAmount": "İskonto satır tutarını geçemez" }],
    ["quantity 1e7 × price 1e15", { quantity: 1e7, unitPrice: 1e15 }, { "items[0].unitPrice": AMOUNT_TEXTS.unitPrice }],
    ["a line above the largest amount", { quantity: 1e7, unitPrice: 1e6 }, { "items[0].unitPrice": AMOUNT_TEXTS.line }],
    ["a line whose VAT takes the total above it", { quantity: 1, unitPrice: 833_333_333_333.33 }, { "items[0].unitPrice": AMOUNT_TEXTS.total }],
    ["a line just below it with its VAT", { quantity: 1, unitPrice: 833_333_333_333.32 }, {}],
    ["a quantity that prints in exponent form", { quantity: 1e-7 }, { "items[0].quantity": AMOUNT_TEXTS.quantity }],
  ])("line: %s", (_name, item, expected) => {
    const defined = Object.fromEntries(Object.entries(expected).filter(([, v]) => v !== undefined));
    expect(fieldsOf(form({ item }))).toEqual(defined);
  });

  it.each([
    ["350", "İstisna faturada KDV oranı %0 olmalı"],
    ["302", ISTISNA_VAT_RULE.text],
    [undefined, ISTISNA_VAT_RULE.text],
  ])("asks for 0 %% VAT on an ISTISNA invoice with code %s", (istisnaCode, message) => {
    const invoiceSettings = istisnaCode === undefined ? { invoiceType: "ISTISNA" } : { invoiceType: "ISTISNA", istisnaCode };
    expect(fieldsOf(form({ invoiceSettings, item: { VATRate: 20 } }))).toEqual({ "items[0].VATRate": message });
    expect(fieldsOf(form({ invoiceSettings, item: { VATRate: 0 } }))).toEqual({});
  });

  it("still validates the rest of a form of an unsupported type", () => {
    const fields = fieldsOf(form({ invoiceSettings: { invoiceType: "TEVKIFAT" }, recipient: { fullAddress: "" } }));
    expect(Object.keys(fields)).toEqual(["recipient.fullAddress", "invoiceSettings.invoiceType"]);
  });

  it("spells the legal texts out", () => {
    expect(ISTISNA_VAT_RULE.text).toBe("İstisna faturada KDV oranı %0 olmalı (KDV Kanunu 11/1-a)");
    expect(INVOICE_WINDOW_WARNING.text).toBe(
      "Bu tarih 7 günden eski. VUK 231/5'e göre fatura, hizmetten sonraki 7 gün içinde kesilmeli.",
    );
  });
});

describe("invoiceFormWarnings", () => {
  const warningsOf = (f: InvoiceForm, own?: string) => invoiceFormWarnings(f, TODAY, own);

  it.each([
    ["nothing to say", {}, {}],
    ["8 days old", { advancedFields: { manualDate: "07/01/2026" } }, { "advancedFields.manualDate": INVOICE_WINDOW_WARNING.text }],
    ["7 days old", { advancedFields: { manualDate: "08/01/2026" } }, {}],
    ["waybill after today", { advancedFields: { irsaliyeTarihi: "16/01/2026" } }, { "advancedFields.irsaliyeTarihi": "İrsaliye tarihi bugünden sonra görünüyor. Kontrol et." }],
    ["waybill after the invoice date", { advancedFields: { manualDate: "10/01/2026", irsaliyeTarihi: "11/01/2026" } }, { "advancedFields.irsaliyeTarihi": "İrsaliye tarihi fatura tarihinden sonra görünüyor. Kontrol et." }],
    ["waybill on the invoice date", { advancedFields: { manualDate: "10/01/2026", irsaliyeTarihi: "10/01/2026" } }, {}],
    ["SATIS at 18 %", { item: { VATRate: 18 } }, { "items[0].VATRate": "KDV oranları 10 Temmuz 2023’ten beri %1, %10 ve %20. %18 doğru mu, kontrol et." }],
    ["SATIS at 18.5 %", { item: { VATRate: 18.5 } }, {}],
    ["SATIS at 0 %", { item: { VATRate: 0 } }, { "items[0].VATRate": "%0 KDV için fatura tipi İstisna olmalı ya da KDV oranını seç." }],
    ["ISTISNA at 0 %", { invoiceSettings: { invoiceType: "ISTISNA" }, item: { VATRate: 0 } }, {}],
  ] as [string, FormChanges, Record<string, string>][])("%s", (_name, changes, expected) => {
    expect(warningsOf(form(changes))).toEqual(expected);
  });

  it("warns about the company's own number but never about the placeholder", () => {
    expect(Object.keys(warningsOf(form(), "1234567890"))).toEqual(["recipient.taxIDOrTRID"]);
    expect(validateInvoiceForm(form(), TODAY)).toBeUndefined();
    const foreign = form({ recipient: { taxIDOrTRID: "2222222222", country: "Almanya" } });
    expect(warningsOf(foreign, "2222222222")).toEqual({});
  });

  it("counts calendar days whatever the time of today", () => {
    const late = new Date(2026, 0, 15, 23, 59);
    const early = localDay(2026, 0, 15);
    for (const today of [late, early]) {
      expect(invoiceFormWarnings(form({ advancedFields: { manualDate: "08/01/2026" } }), today)).toEqual({});
    }
  });
});

describe("customer defaults and line numbers", () => {
  const customer = (over: Partial<Customer>): Customer => ({
    id: "c1",
    taxIDOrTRID: "2222222222",
    taxOffice: "",
    title: "Foreign GmbH",
    name: "",
    surname: "",
    fullAddress: "Berlin",
    country: "Almanya",
    city: "",
    district: "",
    ...over,
  });

  it.each([
    ["a foreign customer at 20 %", { VATRate: 20 }, { VATRate: ISTISNA_VAT_RULE.text }],
    ["a foreign customer with code 350", { VATRate: 20, istisnaCode: "350" }, { VATRate: "İstisna faturada KDV oranı %0 olmalı" }],
    ["a foreign customer at 0 %", { VATRate: 0 }, {}],
    ["a foreign customer on SATIS", { VATRate: 20, invoiceType: "SATIS" }, {}],
    ["a domestic customer", { taxIDOrTRID: "1234567890", country: "", VATRate: 20 }, {}],
  ])("%s", (_name, over, expected) => {
    expect(istisnaVatProblem(customer(over))).toEqual(expected);
  });

  it("lists the line numbers that are not finite", () => {
    const lines = [
      { quantity: 1, unitPrice: Number.NaN, VATRate: 20, discountRate: 0, discountAmount: 0 },
      { quantity: Number.POSITIVE_INFINITY, unitPrice: 1, VATRate: 20 },
    ];
    expect(nonFiniteItemFields(lines)).toEqual(["items[0].unitPrice", "items[1].quantity"]);
  });
});
