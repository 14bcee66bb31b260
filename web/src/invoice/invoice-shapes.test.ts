import { describe, expect, it } from "vitest";
import { BLANK_COMPANY_INFO, createBlankInvoiceForm, type InvoiceForm } from "../records/index.ts";
import {
  deepEqualIgnoringIds,
  fromPortalDetail,
  isInvoiceFormEmpty,
  sameFormExceptPdfLanguage,
  toDraftInput,
  toPdfModel,
} from "./invoice-shapes.ts";

let counter = 0;
const ids = () => `id-${++counter}`;
const NOW = new Date(2026, 0, 15, 9, 5, 7);

function form(over: Partial<InvoiceForm> = {}): InvoiceForm {
  const blank = createBlankInvoiceForm(ids);
  return {
    ...blank,
    recipient: { ...blank.recipient, taxIDOrTRID: " 1234567890 ", title: "Acme", fullAddress: "Kadıköy" },
    items: [{ ...blank.items[0]!, name: " Danışmanlık ", quantity: 2, unitPrice: 500, VATRate: 20 }],
    ...over,
  };
}

describe("toDraftInput", () => {
  it("fills date, time and sums, leaving out what is empty", () => {
    const draft = toDraftInput(form(), NOW);
    expect(draft).toEqual({
      date: "15/01/2026",
      time: "09:05:07",
      currency: "TRY",
      invoiceType: "SATIS",
      taxIDOrTRID: "1234567890",
      taxOffice: "",
      title: "Acme",
      name: "",
      surname: "",
      fullAddress: "Kadıköy",
      items: [{ name: "Danışmanlık", quantity: 2, unitPrice: 500, price: 1000, unitType: "C62", VATRate: 20, VATAmount: 200 }],
      grandTotal: 1000,
      totalVAT: 200,
      grandTotalInclVAT: 1200,
      paymentTotal: 1200,
      note: "",
    });
    expect(Object.keys(draft).slice(0, 5)).toEqual(["date", "time", "currency", "invoiceType", "taxIDOrTRID"]);
  });

  it.each([
    ["TRY with a leftover rate", "TRY", "41,5", undefined],
    ["USD", "USD", "41,523", "41.5230"],
    ["USD with rate 0", "USD", "0", undefined],
    ["USD with a rate in letters", "USD", "abc", undefined],
  ])("sends the rate of %s", (_name, currency, currencyRate, expected) => {
    const draft = toDraftInput(form({ invoiceSettings: { currency, currencyRate, invoiceType: "SATIS" } }), NOW);
    expect(draft.currencyRate).toBe(expected);
    expect("currencyRate" in draft).toBe(expected !== undefined);
  });

  it("uses the typed date, time, payment and country", () => {
    const base = form();
    const draft = toDraftInput(
      {
        ...base,
        recipient: { ...base.recipient, country: "Amerika Birleşik Devletleri", city: "NY" },
        advancedFields: { ...base.advancedFields, manualDate: "10/01/2026", manualTime: "14:30", paymentTotal: "1.500,00", irsaliyeNumarasi: "A1" },
      },
      NOW,
    );
    expect(draft).toMatchObject({ date: "10/01/2026", time: "14:30:00", country: "Amerika Birleşik Dev", city: "NY", irsaliyeNumarasi: "A1" });
    expect(draft.grandTotalInclVAT).toBe(1200);
    expect(draft.paymentTotal).toBe(1500);
    expect("irsaliyeTarihi" in draft).toBe(false);
  });

  it("carries a line's discount and extras only when present", () => {
    const base = form();
    const items = [
      { ...base.items[0]!, unitType: "", discountRate: 10, discountAmount: 100, discountReason: "Sadakat", gtip: "8471.30.00.00.00" },
      { ...base.items[0]!, id: "x" },
    ];
    const draft = toDraftInput({ ...base, items }, NOW);
    expect(draft.items[0]).toEqual({
      name: "Danışmanlık",
      quantity: 2,
      unitPrice: 500,
      price: 1000,
      unitType: "C62",
      VATRate: 20,
      VATAmount: 180,
      discountRate: 10,
      discountAmount: 100,
      discountReason: "Sadakat",
      gtip: "8471.30.00.00.00",
    });
    expect(Object.keys(draft.items[1]!)).not.toContain("discountRate");
    expect(Object.keys(draft.items[1]!)).not.toContain("discountAmount");
    expect(draft.totalDiscount).toBe(100);
  });
});

describe("toPdfModel", () => {
  it("makes every line number finite and takes the options", () => {
    const base = form();
    const items = [{ ...base.items[0]!, discountAmount: Number.NaN }];
    const model = toPdfModel(
      { ...base, items, advancedFields: { ...base.advancedFields, dueDate: "20/01/2026" } },
      { company: BLANK_COMPANY_INFO, entityName: "Ana şirket", ettn: "e", gibNumber: "GIB1", language: "tr", now: NOW },
    );
    expect(model.items[0]?.discountAmount).toBe(0);
    expect(model).toMatchObject({ date: "15/01/2026", dueDate: "20/01/2026", total: 1200, paymentTotal: 1200, gibNumber: "GIB1" });
    expect(model).toMatchObject({ grandTotal: 1000, totalVAT: 200 });
    expect("qrValue" in model || "totalDiscount" in model).toBe(false);
    const discounted = toPdfModel({ ...base, items: [{ ...base.items[0]!, discountAmount: 100 }] }, { company: BLANK_COMPANY_INFO, entityName: "", ettn: "", gibNumber: "", language: "tr", now: NOW });
    expect(discounted).toMatchObject({ grandTotal: 900, totalVAT: 180, total: 1080, totalDiscount: 100 });
    const dated = toPdfModel(base, { company: BLANK_COMPANY_INFO, date: "01/01/2026", entityName: "", ettn: "", gibNumber: "", language: "en", now: NOW, qrValue: "qr" });
    expect(dated).toMatchObject({ date: "01/01/2026", qrValue: "qr" });
    expect("dueDate" in dated).toBe(false);
  });
});

describe("fromPortalDetail", () => {
  const detail = {
    malHizmetTable: [
      { malHizmet: "Danışmanlık", miktar: "0", birimFiyat: "1.234,50", birim: "HUR", kdvOrani: "20", iskontoOrani: 0, iskontoTutari: "0" },
      { malHizmet: "Yazılım", birimFiyat: "1.234", kdvOrani: 10 },
    ],
    paraBirimi: "USD",
    dovzTLkur: "41.5230",
    faturaTipi: "SATIS",
    vknTckn: "1234567890",
    aliciUnvan: "Acme",
    sehir: " İstanbul ",
    ulke: "Almanya",
    not: "Not",
  };

  it("reads lines, recipient and settings", () => {
    const invoice = fromPortalDetail(detail);
    expect(invoice.items).toEqual([
      { name: "Danışmanlık", quantity: 1, unitPrice: 1234.5, unitType: "HUR", VATRate: 20, discountRate: 0, discountAmount: 0, discountReason: "", gtip: "" },
      { name: "Yazılım", quantity: 1, unitPrice: 1.234, unitType: "C62", VATRate: 10, discountRate: 0, discountAmount: 0, discountReason: "", gtip: "" },
    ]);
    expect(invoice.settings).toEqual({ currency: "USD", currencyRate: "41,5230", invoiceType: "SATIS" });
    expect(invoice.recipient).toMatchObject({ city: "İstanbul", country: "Almanya", title: "Acme", taxIDOrTRID: "1234567890" });
    expect(invoice.note).toBe("Not");
  });

  it.each([
    ["all three sums", { matrah: "100", hesaplanankdv: "20", odenecekTutar: "125" }, { subtotal: 100, vat: 20, total: 125 }],
    ["no payable", { matrah: "100,10", hesaplanankdv: 20.02 }, { subtotal: 100.1, vat: 20.02, total: 120.12 }],
    ["none of them", {}, { subtotal: 1235.73, vat: 247.02, total: 1482.75 }],
  ])("sums with %s", (_name, sums, expected) => {
    expect(fromPortalDetail({ ...detail, ...sums })).toMatchObject(expected);
  });

  it("survives details that are not what they should be", () => {
    expect(fromPortalDetail(null)).toMatchObject({ items: [], settings: { currency: "TRY", currencyRate: "", invoiceType: "SATIS" }, total: 0 });
    expect(fromPortalDetail({ malHizmetTable: "x", dovzTLkur: "0" }).settings.currencyRate).toBe("");
    expect(fromPortalDetail({ malHizmetTable: [null] }).items[0]).toMatchObject({ quantity: 1, unitType: "C62" });
  });
});

describe("form comparisons", () => {
  it("finds a blank form empty, and one with a priced line not", () => {
    const blank = createBlankInvoiceForm(ids);
    expect(isInvoiceFormEmpty(blank)).toBe(true);
    expect(isInvoiceFormEmpty({ ...blank, items: [{ ...blank.items[0]!, unitPrice: Number.NaN }] })).toBe(true);
    expect(isInvoiceFormEmpty({ ...blank, items: [{ ...blank.items[0]!, unitPrice: 5 }] })).toBe(false);
    expect(isInvoiceFormEmpty({ ...blank, note: " x " })).toBe(false);
  });

  it("compares forms without their ids", () => {
    const a = createBlankInvoiceForm(ids);
    const b = createBlankInvoiceForm(ids);
    expect(a.recipient.id).not.toBe(b.recipient.id);
    expect(deepEqualIgnoringIds(a, b)).toBe(true);
    expect(deepEqualIgnoringIds({ ...a, items: [...a.items, ...a.items] }, { ...b, items: [...b.items, ...b.items, ...b.items] })).toBe(false);
    expect(deepEqualIgnoringIds(Number.NaN, Number.NaN)).toBe(true);
    expect(deepEqualIgnoringIds(0, -0)).toBe(false);
    expect(deepEqualIgnoringIds([], {})).toBe(false);
  });

  it("tells a form that differs only in its PDF language", () => {
    const a = form();
    const b = { ...a, recipient: { ...a.recipient, pdfLanguage: "en" as const } };
    expect(sameFormExceptPdfLanguage(a, b)).toBe(true);
    expect(sameFormExceptPdfLanguage(a, { ...b, recipient: { ...b.recipient, title: "Other" } })).toBe(false);
    expect(sameFormExceptPdfLanguage(a, { ...a, items: [...a.items] })).toBe(false);
  });
});
