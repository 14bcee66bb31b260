import { describe, expect, it } from "vitest";

import { sampleItem, sampleModel } from "./sample-model.test-support.ts";
import { buildInvoicePdfView } from "./view.ts";

const MINUS = "\u2212";

describe("buildInvoicePdfView", () => {
  it.each([
    { currency: "TRY", currencyRate: "38,1234", exchange: [] },
    { currency: "USD", currencyRate: "", exchange: [] },
    { currency: "USD", currencyRate: "abc", exchange: [] },
    { currency: "USD", currencyRate: "0", exchange: [] },
    {
      currency: "EUR",
      currencyRate: "38,1234",
      exchange: [
        { label: "Döviz kuru", value: "1 EUR = 38,1234 TRY" },
        // 6.002,40 × 38,1234 = 228.831,90
        { label: "Türk lirası karşılığı", value: "TRY 228.831,90" },
      ],
    },
    {
      currency: "EUR",
      currencyRate: "38.1234",
      exchange: [
        { label: "Döviz kuru", value: "1 EUR = 38,1234 TRY" },
        { label: "Türk lirası karşılığı", value: "TRY 228.831,90" },
      ],
    },
  ])("exchange rows for $currency at “$currencyRate”", ({ currency, currencyRate, exchange }) => {
    const view = buildInvoicePdfView(sampleModel({ settings: { currency, currencyRate, invoiceType: "SATIS" } }, 2));
    expect(view.exchange.map(({ label, value }) => ({ label, value }))).toEqual(exchange);
  });

  it("shows the gross per line, the discount under the name and the VAT rows highest rate first", () => {
    const items = [
      sampleItem(0, { VATRate: 10, quantity: 1, unitPrice: 100 }),
      sampleItem(1, { VATRate: 20, quantity: 1, unitPrice: 1000, discountAmount: 100 }),
      sampleItem(2, { VATRate: 0, quantity: 3, unitPrice: 10, unitType: "C62" }),
    ];
    const view = buildInvoicePdfView(sampleModel({ items }));
    expect(view.rows[1]).toMatchObject({ amount: "1.000,00", discount: `İndirim ${MINUS}100,00`, vat: "%20" });
    expect(view.rows[0]?.discount).toBeUndefined();
    expect(view.rows[2]?.quantity).toBe("3");
    expect(view.totals.map(({ label, value }) => [label, value])).toEqual([
      ["Ara toplam", "1.130,00"],
      ["İndirim", `${MINUS}100,00`],
      ["KDV %20", "180,00"],
      ["KDV %10", "10,00"],
      ["KDV %0", "0,00"],
    ]);
  });

  it.each([
    { paymentTotal: 6002.4, payable: undefined },
    { paymentTotal: 6002.404, payable: undefined },
    { paymentTotal: 5000, payable: "TRY 5.000,00" },
    { paymentTotal: Number.NaN, payable: undefined },
  ])("a payment of $paymentTotal against the total 6002.40", ({ paymentTotal, payable }) => {
    const view = buildInvoicePdfView(sampleModel({ paymentTotal }, 2));
    expect(view.total).toBe("TRY 6.002,40");
    expect(view.payable?.value).toBe(payable);
  });

  it("leaves out the place already in the address and the person who is the title", () => {
    const model = sampleModel();
    const named = buildInvoicePdfView(
      sampleModel({
        recipient: { ...model.recipient, fullAddress: "Bağdat Cad. 5\nKADIKÖY / istanbul", name: "Ayşe", surname: "Yılmaz" },
      }),
    );
    expect(named.recipient.map((line) => line.text)).toEqual([
      "Ayşe Yılmaz",
      "Bağdat Cad. 5",
      "KADIKÖY / istanbul",
      "Türkiye",
      "9876543210",
      "Göztepe",
    ]);
    const person = buildInvoicePdfView(
      sampleModel({ recipient: { ...model.recipient, title: "Ayşe Yılmaz", name: "Ayşe", surname: "Yılmaz", city: "İzmir" } }),
    );
    expect(person.recipient.map((line) => line.text).slice(0, 3)).toEqual(["Bağdat Cad. 5", "Kadıköy, İzmir", "Türkiye"]);
  });

  it("names the country and marks the figures in the language", () => {
    const view = buildInvoicePdfView(sampleModel({ language: "both", recipient: { ...sampleModel().recipient, country: "Almanya" } }));
    expect(view.recipient).toContainEqual({ text: "Almanya / Germany" });
    expect(view.recipient).toContainEqual({ label: "VKN/TCKN / Tax ID", text: "9876543210", figures: true });
    expect(view.sender.map((line) => line.text)).toEqual([
      "Moda Cad. 12",
      "Kadıköy İstanbul",
      "1234567890",
      "Kadıköy",
      "+90 216 555 00 00",
      "fatura@acme.example",
    ]);
    expect(view.stack(view.t.unitPrice)).toBe("Birim fiyat\nUnit price");
    expect(view.upper(view.t.unitPrice)).toBe("BİRİM FİYAT / UNIT PRICE");
  });

  it("lists only the date (and the due date) before the invoice exists on the portal", () => {
    const draft = buildInvoicePdfView(sampleModel({ gibNumber: "", ettn: undefined, dueDate: "20/01/2026", language: "en" }));
    expect(draft.meta.map(({ label, value }) => [label, value])).toEqual([
      ["Date", "05 January 2026"],
      ["Due date", "20 January 2026"],
    ]);
    const signed = buildInvoicePdfView(sampleModel());
    expect(signed.meta.map(({ label }) => label)).toEqual(["Fatura no", "Tarih", "ETTN"]);
  });

  it("keeps only the bank fields that are filled", () => {
    const model = sampleModel();
    const view = buildInvoicePdfView(sampleModel({ company: { ...model.company, accountHolder: "", swiftCode: "" } }));
    expect(view.bank).toEqual([
      { label: "Banka", value: "Örnek Bankası", figures: false },
      { label: "IBAN", value: "TR12 0006 2000 0000 0000 0000 01", figures: true },
    ]);
  });
});
