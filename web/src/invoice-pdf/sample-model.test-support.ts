// A complete own-PDF model for the tests and the benchmark: a signed invoice with bank details.
import { invoiceTotals, type PdfModel } from "../invoice/index.ts";
import { BLANK_COMPANY_INFO, BLANK_RECIPIENT, type InvoiceItem } from "../records/index.ts";

export function sampleItem(index: number, over: Partial<InvoiceItem> = {}): InvoiceItem {
  return {
    id: `line-${index}`,
    name: `Yazılım geliştirme hizmeti ${index + 1}`,
    quantity: 2,
    unitPrice: 1250.5,
    VATRate: 20,
    unitType: "HUR",
    discountRate: 0,
    discountAmount: 0,
    discountReason: "",
    gtip: "",
    ...over,
  };
}

/** The model with its totals computed from the lines. */
export function sampleModel(over: Partial<PdfModel> = {}, lineCount = 3): PdfModel {
  const items = over.items ?? Array.from({ length: lineCount }, (_, index) => sampleItem(index));
  const totals = invoiceTotals(items);
  return {
    company: {
      ...BLANK_COMPANY_INFO,
      name: "Acme Yazılım",
      address: "Moda Cad. 12\nKadıköy İstanbul",
      taxID: "1234567890",
      taxOffice: "Kadıköy",
      phone: "+90 216 555 00 00",
      email: "fatura@acme.example",
      bankName: "Örnek Bankası",
      accountHolder: "Acme Yazılım Ltd.",
      iban: "TR12 0006 2000 0000 0000 0000 01",
      swiftCode: "ORNKTRIS",
    },
    date: "05/01/2026",
    entityName: "Acme",
    ettn: "f0e1d2c3-b4a5-4697-8877-665544332211",
    gibNumber: "GIB2026000000012",
    grandTotal: totals.net,
    totalVAT: totals.vat,
    total: totals.total,
    paymentTotal: totals.total,
    items,
    language: "tr",
    note: "Ödeme 30 gün içinde.",
    recipient: {
      ...BLANK_RECIPIENT,
      title: "Örnek Ltd. Şti.",
      fullAddress: "Bağdat Cad. 5",
      district: "Kadıköy",
      city: "İstanbul",
      country: "Türkiye",
      taxIDOrTRID: "9876543210",
      taxOffice: "Göztepe",
    },
    settings: { currency: "TRY", currencyRate: "", invoiceType: "SATIS" },
    ...over,
  };
}
