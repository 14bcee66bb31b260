import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { conversionFor, conversionNote, convertService, type ConversionContext, type TcmbRatesLike } from "./price-conversion.ts";
import { localDay } from "./dates.ts";
import { discountFromRate, invoiceTotals, lineTotals, paymentTotal, roundMoney, vatBreakdown } from "./money.ts";

describe("roundMoney", () => {
  it.each([
    [1.005, 1.01],
    [2.675, 2.68],
    [0.125, 0.13],
    [-0.125, -0.13],
    [-1.005, -1.01],
    [1.004999, 1],
    [100.01, 100.01],
    [33.335 * 3, 100.01],
    [1234567.895, 1234567.9],
  ])("rounds %s to %s", (value, rounded) => {
    expect(roundMoney(value)).toBe(rounded);
  });

  it.each([-0.001, -0.004, -0, 0])("gives positive zero for %s", (value) => {
    expect(Object.is(roundMoney(value), 0)).toBe(true);
  });

  it("keeps values that are not finite", () => {
    expect(roundMoney(Number.NaN)).toBeNaN();
    expect(roundMoney(Number.POSITIVE_INFINITY)).toBe(Number.POSITIVE_INFINITY);
  });

  it("is idempotent, never gives −0 and stays within half a cent", () => {
    fc.assert(
      fc.property(fc.double({ min: -1e9, max: 1e9, noNaN: true }), (value) => {
        const once = roundMoney(value);
        expect(roundMoney(once)).toBe(once);
        expect(Object.is(once, -0)).toBe(false);
        expect(Math.abs(once - value)).toBeLessThanOrEqual(0.005 + 1e-6);
      }),
    );
  });
});

describe("line and invoice amounts", () => {
  it.each([
    ["line steps", { quantity: 3, unitPrice: 33.335, discountAmount: 10, VATRate: 20 }, { gross: 100.01, discount: 10, net: 90.01, vat: 18 }],
    ["quantity not a number counts as 0", { quantity: Number.NaN, unitPrice: 10, discountAmount: 5, VATRate: 20 }, { gross: 0, discount: 5, net: -5, vat: -1 }],
    ["absent values count as 0", {}, { gross: 0, discount: 0, net: 0, vat: 0 }],
    ["VAT of a half cent goes up", { quantity: 1, unitPrice: 0.05, VATRate: 10 }, { gross: 0.05, discount: 0, net: 0.05, vat: 0.01 }],
    ["1 % VAT", { quantity: 2, unitPrice: 12.5, VATRate: 1 }, { gross: 25, discount: 0, net: 25, vat: 0.25 }],
    // The float product reads 14674568321.575 and would round up a kuruş.
    [
      "a product with more digits than a float holds",
      { quantity: 2.2515, unitPrice: 6517685241.65, VATRate: 20 },
      { gross: 14674568321.57, discount: 0, net: 14674568321.57, vat: 2934913664.31 },
    ],
  ])("%s", (_name, line, totals) => {
    expect(lineTotals(line)).toEqual(totals);
  });

  it("adds rounded line VATs rather than taking VAT of the sum", () => {
    const lines = [
      { quantity: 1, unitPrice: 0.05, VATRate: 10 },
      { quantity: 1, unitPrice: 0.05, VATRate: 10 },
    ];
    expect(invoiceTotals(lines)).toEqual({ gross: 0.1, discount: 0, net: 0.1, vat: 0.02, total: 0.12 });
    expect(invoiceTotals([])).toEqual({ gross: 0, discount: 0, net: 0, vat: 0, total: 0 });
  });

  it("totals equal the rounded sums of the rounded lines", () => {
    const line = fc.record({
      quantity: fc.double({ min: 0, max: 1000, noNaN: true }),
      unitPrice: fc.double({ min: 0, max: 100000, noNaN: true }),
      discountAmount: fc.double({ min: 0, max: 1000, noNaN: true }),
      VATRate: fc.constantFrom(0, 1, 10, 20),
    });
    fc.assert(
      fc.property(fc.array(line, { maxLength: 12 }), (lines) => {
        const totals = invoiceTotals(lines);
        const parts = lines.map(lineTotals);
        const sum = (pick: (t: (typeof parts)[number]) => number) => roundMoney(parts.reduce((a, t) => a + pick(t), 0));
        expect(totals.net).toBe(sum((t) => t.net));
        expect(totals.vat).toBe(sum((t) => t.vat));
        expect(totals.total).toBe(roundMoney(totals.net + totals.vat));
        expect(Math.abs(totals.total - (totals.net + totals.vat))).toBeLessThan(0.0051);
        const byRate = vatBreakdown(lines).reduce((a, e) => a + e.vat, 0);
        expect(Math.abs(byRate - totals.vat)).toBeLessThan(0.01 * (lines.length + 1));
      }),
    );
  });

  it("breaks VAT down by rate, highest first, keeping 0 %", () => {
    const lines = [
      { quantity: 1, unitPrice: 100, VATRate: 1 },
      { quantity: 1, unitPrice: 100, VATRate: 20 },
      { quantity: 1, unitPrice: 100, VATRate: 10 },
      { quantity: 1, unitPrice: 50, VATRate: 20 },
      { quantity: 1, unitPrice: 50, VATRate: 0 },
    ];
    expect(vatBreakdown(lines)).toEqual([
      { rate: 20, vat: 30 },
      { rate: 10, vat: 10 },
      { rate: 1, vat: 1 },
      { rate: 0, vat: 0 },
    ]);
  });

  it.each([
    ["1.250,50", 1250.5],
    ["", 1000],
    ["  ", 1000],
    ["abc", 1000],
    ["-5", 1000],
    // A bare currency word names no amount: the total stands, it is not 0.
    ["TL", 1000],
    ["₺", 1000],
    ["0", 0],
  ])("payable of %j with total 1000 is %s", (text, payable) => {
    const form = { advancedFields: { paymentTotal: text } };
    expect(paymentTotal(form, 1000)).toBe(payable);
  });

  it("derives a discount from a rate on the line's gross", () => {
    expect(discountFromRate({ quantity: 3, unitPrice: 33.335 }, 10)).toBe(10);
    expect(discountFromRate({ quantity: 1, unitPrice: 0.05 }, 10)).toBe(0.01);
  });
});

describe("price conversion", () => {
  const bulletin = (rates: Record<string, number>, date = localDay(2026, 0, 2)): TcmbRatesLike => ({ publishedOn: date, rates });
  const context = (over: Partial<ConversionContext>): ConversionContext => ({
    currency: "TRY",
    rateManual: false,
    tcmbFailed: false,
    ...over,
  });
  const jan2 = localDay(2026, 0, 2);

  it.each([
    ["same currency", "EUR", context({ currency: "EUR", rate: 48 }), { kind: "same" }],
    ["USD into TRY", "USD", context({ tcmb: bulletin({ USD: 41.5 }) }), { kind: "converted", fromRate: 41.5, toRate: 1, manualRate: false, publishedOn: jan2 }],
    ["USD into EUR with a typed rate", "USD", context({ currency: "EUR", rate: 48.2, rateManual: true, tcmb: bulletin({ USD: 41.5 }) }), { kind: "converted", fromRate: 41.5, toRate: 48.2, manualRate: true, publishedOn: jan2 }],
    ["TRY into EUR with a typed rate", "TRY", context({ currency: "EUR", rate: 48.2, rateManual: true }), { kind: "converted", fromRate: 1, toRate: 48.2, manualRate: true, publishedOn: undefined }],
    ["TRY into EUR with the bulletin rate", "TRY", context({ currency: "EUR", rate: 48.2, tcmb: bulletin({ EUR: 48.2 }) }), { kind: "converted", fromRate: 1, toRate: 48.2, manualRate: false, publishedOn: jan2 }],
    ["rates still loading", "USD", context({}), { kind: "waiting" }],
    ["rates failed", "USD", context({ tcmbFailed: true }), { kind: "failed" }],
    ["currency not in the bulletin", "XAU", context({ tcmb: bulletin({ USD: 41.5 }) }), { kind: "unpublished" }],
    ["EUR invoice without a rate yet", "USD", context({ currency: "EUR", tcmb: bulletin({ USD: 41.5 }) }), { kind: "waiting" }],
    ["EUR invoice with rate 0", "TRY", context({ currency: "EUR", rate: 0 }), { kind: "waiting" }],
  ])("%s", (_name, from, ctx, expected) => {
    expect(conversionFor(from, ctx)).toEqual(expected);
  });

  it("reads bulletins held as a Map too", () => {
    const tcmb = { publishedOn: jan2, rates: new Map([["USD", 41.5]]) };
    expect(conversionFor("USD", context({ tcmb }))).toMatchObject({ kind: "converted", fromRate: 41.5 });
  });

  it.each([
    ["from a bulletin", context({ currency: "EUR", rate: 48.2, tcmb: bulletin({ USD: 41.5 }, localDay(2026, 0, 5)) }), "USD", "$100,00 → €86,10 (TCMB 5 Oca)"],
    ["with a typed rate", context({ currency: "EUR", rate: 48.2, rateManual: true, tcmb: bulletin({ USD: 41.5 }, localDay(2026, 0, 5)) }), "USD", "$100,00 → €86,10 (TCMB 5 Oca ve girdiğin kur)"],
    ["TL with a typed rate", context({ currency: "EUR", rate: 50, rateManual: true }), "TRY", "₺100,00 → €2,00 (girdiğin kur)"],
    ["waiting", context({ currency: "EUR" }), "USD", "$100,00. Kur gelince dönüştürülecek."],
    ["failed", context({ tcmbFailed: true }), "USD", "$100,00. TCMB kuru alınamadı, fiyatı TL olarak yaz."],
    ["unpublished", context({ currency: "EUR", rate: 48, tcmb: bulletin({}) }), "XAU", "XAU\u00a0100,00. TCMB bu para birimi için kur yayınlamıyor, fiyatı EUR olarak yaz."],
  ])("explains a conversion %s", (_name, ctx, from, note) => {
    const now = localDay(2026, 5, 1);
    expect(conversionNote(100, from, ctx.currency, conversionFor(from, ctx), now)).toBe(note);
  });

  it("says nothing about a price in the invoice currency", () => {
    expect(conversionNote(100, "TRY", "TRY", { kind: "same" }, new Date())).toBeUndefined();
  });

  it("converts a service's discount from its rate, or its amount", () => {
    const conversion = { kind: "converted", fromRate: 41.5, toRate: 1, manualRate: false, publishedOn: undefined } as const;
    const service = { quantity: 2, unitPrice: 100, discountRate: 10, discountAmount: 20, name: "Danışmanlık" };
    expect(convertService(service, conversion)).toEqual({ ...service, unitPrice: 4150, discountAmount: 830 });
    expect(convertService({ ...service, discountRate: 0, discountAmount: 1.5 }, conversion)).toMatchObject({
      unitPrice: 4150,
      discountAmount: 62.25,
    });
  });
});
