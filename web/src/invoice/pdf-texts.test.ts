import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { earsivFileName, fileDate, fileSlug, FILE_NAME_MAX_BYTES, invoicePdfFileName, recipientFileTitle } from "./file-names.ts";
import {
  formatPdfAmount,
  formatPdfDate,
  formatPdfMoney,
  formatPdfNumber,
  formatPdfPercent,
  formatPdfQuantity,
  formatPdfRate,
  PDF_LABELS,
  pdfCountryName,
  upperCaseLabel,
} from "./pdf-texts.ts";
import type { PdfLanguage } from "./reference.ts";

describe("PDF labels", () => {
  it("has thirty keys in every language, both joining differing texts", () => {
    for (const language of ["tr", "en", "both"] as const) expect(Object.keys(PDF_LABELS[language])).toHaveLength(30);
    expect(PDF_LABELS.both.date).toBe("Tarih / Date");
    expect(PDF_LABELS.both.ettn).toBe("ETTN");
    expect(PDF_LABELS.both.gibNumber).toBe("GİB no");
    expect(PDF_LABELS.en.invoiceNumber).toBe("Invoice no.");
  });

  it.each([
    ["both", "Tarih / Date", "TARİH / DATE"],
    ["both", "Fatura / Invoice / x", "FATURA / INVOICE / X"],
    ["both", "Birim fiyat", "BİRİM FİYAT"],
    ["en", "Billed to", "BILLED TO"],
    ["tr", "İndirim", "İNDİRİM"],
    ["tr", "Sayın", "SAYIN"],
    ["tr", "iade", "İADE"],
  ] as [PdfLanguage, string, string][])("%s upper-cases %j as %j", (language, text, upper) => {
    expect(upperCaseLabel(language, text)).toBe(upper);
  });
});

describe("PDF number and date forms", () => {
  it.each([
    ["tr", "05-01-2026", "05.01.2026"],
    ["both", "5/1/2026", "05.01.2026"],
    ["en", "05/01/2026", "05 January 2026"],
    ["en", "5/1/2026", "5 January 2026"],
    ["tr", "05/13/2026", "05/13/2026"],
    ["en", "05/13/2026", "05/13/2026"],
    ["tr", "", ""],
    ["tr", "/01/2026", "/01/2026"],
  ] as [PdfLanguage, string, string][])("%s date %j is %j", (language, text, shown) => {
    expect(formatPdfDate(language, text)).toBe(shown);
  });

  it.each([
    ["tr", 1250.5, "1.250,50", "USD 1.250,50", "41,5230"],
    ["en", 1250.5, "1,250.50", "USD 1,250.50", "41.5230"],
    ["both", 1250.5, "1.250,50", "USD 1.250,50", "41,5230"],
  ] as [PdfLanguage, number, string, string, string][])("%s amounts", (language, value, amount, money, rate) => {
    expect(formatPdfAmount(language, value)).toBe(amount);
    expect(formatPdfMoney(language, "USD", value)).toBe(money);
    expect(formatPdfRate(language, 41.523)).toBe(rate);
  });

  it("writes numbers, percentages and quantities with unit words", () => {
    expect(formatPdfNumber("tr", 1250.5)).toBe("1.250,5");
    expect(formatPdfNumber("en", 1250.5)).toBe("1250.5");
    expect(formatPdfPercent("tr", 20)).toBe("%20");
    expect(formatPdfPercent("both", 0.5)).toBe("%0,5");
    expect(formatPdfPercent("en", 20)).toBe("20%");
    expect(formatPdfAmount("tr", 1.005, 0)).toBe("1");
  });

  it.each([
    ["en", 1, "HUR", "1 hour"],
    ["en", 2.5, "HUR", "2.5 hours"],
    ["tr", 2.5, "HUR", "2,5 saat"],
    ["both", 2, "BX", "2 kutu"],
    ["en", 3, "C62", "3"],
    ["tr", 3, undefined, "3"],
    ["en", 2, "KGM", "2 kg"],
    ["en", 2, "ZZZ", "2 ZZZ"],
  ] as [PdfLanguage, number, string | undefined, string][])("%s quantity %s %s is %j", (language, quantity, unit, text) => {
    expect(formatPdfQuantity(language, quantity, unit)).toBe(text);
  });

  it.each([
    ["both", "Türkiye", "Türkiye / Turkey"],
    ["both", "Andorra", "Andorra"],
    ["en", "Almanya", "Germany"],
    ["tr", "Amerika Birleşik Dev", "Amerika Birleşik Devletleri"],
    ["en", "Atlantis", "Atlantis"],
  ] as [PdfLanguage, string, string][])("%s country %j is %j", (language, text, name) => {
    expect(pdfCountryName(language, text)).toBe(name);
  });
});

describe("file names", () => {
  const invoice = {
    companyName: "Acme Yazılım",
    date: "05/01/2026",
    entityName: "",
    gibNumber: "GIB2026000000012",
    recipientTitle: "Örnek Ltd. Şti.",
  };

  it("names the own PDF and the portal's documents", () => {
    expect(invoicePdfFileName({ ...invoice, language: "tr" })).toBe("Fatura-2026-01-05-Acme-Yazılım-Örnek-Ltd-Şti-GIB2026000000012.pdf");
    expect(invoicePdfFileName({ ...invoice, date: "", gibNumber: undefined, language: "en" })).toBe("Invoice-undated-Acme-Yazılım-Örnek-Ltd-Şti.pdf");
    // The company's own title, not the name it has in Korvane's company list.
    expect(invoicePdfFileName({ ...invoice, entityName: "Ana şirket", language: "both" })).toBe("Fatura-2026-01-05-Acme-Yazılım-Örnek-Ltd-Şti-GIB2026000000012.pdf");
    expect(invoicePdfFileName({ ...invoice, companyName: " ", entityName: "Ana şirket", language: "tr" })).toBe("Fatura-2026-01-05-Ana-şirket-Örnek-Ltd-Şti-GIB2026000000012.pdf");
    expect(earsivFileName(invoice, "zip")).toBe("e-Arsiv-Fatura-2026-01-05-Acme-Yazılım-Örnek-Ltd-Şti-GIB2026000000012.zip");
    expect(invoicePdfFileName({ ...invoice, companyName: "", recipientTitle: "!!!", language: "tr" })).toBe("Fatura-2026-01-05-sirket-alici-GIB2026000000012.pdf");
  });

  it.each([
    [{ title: "Örnek Ltd. Şti.", name: "", surname: "" }, "Örnek Ltd. Şti."],
    [{ title: "", name: "Ayşe", surname: "Yılmaz" }, "Ayşe Yılmaz"],
    [{ title: "  ", name: " Ayşe ", surname: "" }, "Ayşe"],
  ])("the recipient %j is named %j", (recipient, title) => {
    expect(recipientFileTitle(recipient)).toBe(title);
  });

  it.each([
    ["Örnek Ltd. Şti.", "Örnek-Ltd-Şti"],
    ["  --a\u0007b--  ", "ab"],
    ["...", "fallback"],
    [undefined, "fallback"],
    ["株式会社 テスト", "株式会社-テスト"],
  ])("slug of %j is %j", (text, slug) => {
    expect(fileSlug(text, "fallback")).toBe(slug);
  });

  it.each([
    ["5/1/2026", "2026-01-05"],
    ["05-01-2026", "2026-01-05"],
    ["", "undated"],
    [null, "undated"],
    ["Ocak 2026", "Ocak-2026"],
    ["/1/2026", "1-2026"],
  ])("date %j is %j", (text, shown) => {
    expect(fileDate(text, "undated")).toBe(shown);
  });

  it("fits a long name with a taken-name suffix into 255 bytes at a character boundary", () => {
    const bytes = (text: string) => new TextEncoder().encode(text).length;
    fc.assert(
      fc.property(fc.string({ unit: "binary", maxLength: 400 }), fc.constantFrom("pdf", "zip"), (title, extension) => {
        const name = earsivFileName({ ...invoice, recipientTitle: title }, extension);
        expect(bytes(name.replace(/\.(pdf|zip)$/u, ` (999).${extension}`))).toBeLessThanOrEqual(FILE_NAME_MAX_BYTES);
        expect(name.endsWith(`.${extension}`)).toBe(true);
        expect(name).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/u);
        expect(name).not.toMatch(/-\.(pdf|zip)$/u);
      }),
    );
    const long = invoicePdfFileName({ ...invoice, recipientTitle: "Şirket ".repeat(60), language: "tr" });
    expect(bytes(long)).toBeLessThanOrEqual(FILE_NAME_MAX_BYTES - bytes(" (999)"));
    expect(long.startsWith("Fatura-2026-01-05-Acme-Yazılım-Şirket-Şirket")).toBe(true);
    expect(new TextDecoder("utf-8", { fatal: true }).decode(new TextEncoder().encode(long))).toBe(long);
  });
});
