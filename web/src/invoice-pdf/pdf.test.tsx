// @vitest-environment node
// The own PDF as a reader sees it: rendered in Node and read back with poppler and zbar.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { Font } from "@react-pdf/renderer";

import type { PdfModel } from "../invoice/index.ts";
import { prepareInvoiceFonts } from "./fonts.ts";
import { FIGURES_FONT, renderInvoicePDF, setInvoiceFontFiles, TEXT_FONT } from "./index.ts";
import { sampleItem, sampleModel } from "./sample-model.test-support.ts";

const font = (name: string) => fileURLToPath(import.meta.resolve(`inter-font/ttf/${name}`));
setInvoiceFontFiles({ regular: font("Inter-Regular.ttf"), semiBold: font("Inter-SemiBold.ttf") });

let dir = "";
let counter = 0;
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "invoice-pdf-"));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function renderToFile(model: PdfModel): Promise<string> {
  const blob = await renderInvoicePDF(model);
  expect(blob.type).toBe("application/pdf");
  const path = join(dir, `invoice-${++counter}.pdf`);
  writeFileSync(path, new Uint8Array(await blob.arrayBuffer()));
  return path;
}

const run = (tool: string, ...args: string[]) => execFileSync(tool, args, { encoding: "utf8" });
const text = (path: string, page?: number) =>
  run("pdftotext", ...(page ? ["-f", String(page), "-l", String(page)] : []), "-layout", path, "-");
const pageCount = (path: string) => Number(/^Pages:\s+(\d+)/mu.exec(run("pdfinfo", path))?.[1]);

function fontRows(path: string): string[] {
  return run("pdffonts", path).trim().split("\n").slice(2);
}

function withStyle(model: PdfModel, pdfStyle: "classic" | "minimal" | undefined): PdfModel {
  return { ...model, company: { ...model.company, pdfStyle } };
}

describe.each(["classic", "minimal"] as const)("the %s design", (style) => {
  it.each([
    {
      language: "tr" as const,
      texts: {
        classic: ["FATURA", "SAYIN", "AÇIKLAMA", "MİKTAR", "BİRİM FİYAT", "GENEL TOPLAM", "BANKA BİLGİLERİ", "Ara toplam", "KDV %20"],
        minimal: ["Fatura", "Düzenleyen", "Sayın", "Açıklama", "Birim fiyat", "Genel toplam", "Banka bilgileri", "Ara toplam"],
      },
      common: ["05.01.2026", "2 saat", "1.250,50", "TRY 9.003,60", "GİB no", "e-Arşiv fatura", "Türkiye", "Göztepe"],
    },
    {
      language: "en" as const,
      texts: {
        classic: ["INVOICE", "BILLED TO", "DESCRIPTION", "QTY", "UNIT PRICE", "TOTAL", "BANK DETAILS", "Subtotal", "VAT 20%"],
        minimal: ["Invoice", "From", "Billed to", "Description", "Unit price", "Total", "Bank details", "Subtotal"],
      },
      common: ["05 January 2026", "2 hours", "1,250.50", "TRY 9,003.60", "e-Archive invoice", "Turkey", "Account holder"],
    },
    {
      language: "both" as const,
      texts: {
        classic: ["FATURA / INVOICE", "SAYIN / BILLED TO", "AÇIKLAMA", "DESCRIPTION", "BİRİM FİYAT", "UNIT PRICE", "MİKTAR", "İndirim / Discount"],
        minimal: ["Fatura / Invoice", "Düzenleyen / From", "Açıklama", "Description", "Birim fiyat", "Unit price", "İndirim / Discount"],
      },
      common: ["05.01.2026", "2 saat", "1.250,50", "e-Arşiv fatura / e-Archive invoice", "Türkiye / Turkey"],
    },
  ])("in $language shows its texts with only embedded Inter", async ({ language, texts, common }) => {
    // Line breaks, pasted ones too, have no glyph: drawn as such they would call in a font that is not embedded.
    const model = sampleModel({ language, note: "Ödeme 30 gün içinde.\r\n\r\nTeşekkürler." });
    const items = model.items.map((item, index) =>
      index === 0 ? { ...item, discountAmount: 1, name: "Yazılım geliştirme\nOcak ayı" } : item,
    );
    const path = await renderToFile(withStyle({ ...model, items }, style));
    const rows = fontRows(path);
    expect(rows.length).toBeGreaterThan(0);
    for (const row of rows) expect(row).toMatch(/^[A-Z]{6}\+Inter-\S+\s.*\byes\s+yes\s+yes\b/u);
    const shown = text(path);
    for (const expected of [...texts[style], ...common, "Teşekkürler.", "Ocak ayı"]) expect(shown).toContain(expected);
    expect(pageCount(path)).toBe(1);
    // A one-page document carries no page number.
    expect(shown).not.toMatch(/\b1\s*\/\s*1\b/u);
  });

  it("prints a customer name without its emoji and without the spaces it leaves", async () => {
    const model = sampleModel();
    const path = await renderToFile(
      withStyle({ ...model, recipient: { ...model.recipient, title: "Örnek 🎉  Ltd. 👨‍👩‍👧 Şti." } }, style),
    );
    const raw = run("pdftotext", "-raw", path, "-");
    expect(raw).toContain("Örnek Ltd. Şti.");
    expect(raw).not.toMatch(/\p{Extended_Pictographic}|\u200d/u);
  });

  it("numbers the pages of a long invoice and repeats the table header on each", async () => {
    const path = await renderToFile(withStyle(sampleModel({}, 50), style));
    expect(pageCount(path)).toBe(3);
    const header = style === "classic" ? "AÇIKLAMA" : "Açıklama";
    for (const page of [1, 2, 3]) {
      const shown = text(path, page);
      expect(shown).toMatch(new RegExp(`\\b${page}\\s*/\\s*3\\s*$`, "u"));
      expect(shown).toContain(header);
    }
  });

  it("draws the company's logo in place of its name, scaled into the brand mark", async () => {
    // An 8 × 4 PNG.
    const logo = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAEUlEQVR4nGNQcGjAihioJwEAbK8cAcPWn5sAAAAASUVORK5CYII=";
    const model = sampleModel();
    const path = await renderToFile(withStyle({ ...model, company: { ...model.company, logo, name: "Logolu Şirket" } }, style));
    const images = run("pdfimages", "-list", path).trim().split("\n").slice(2);
    expect(images).toHaveLength(1);
    expect(images[0]).toMatch(/^\s*1\s+0\s+image\s+8\s+4\b/u);
    // The name still heads the sender's details (classic: under the logo; minimal: in the parties).
    expect(text(path)).toContain("Logolu Şirket");
  });

  it("converts the payment of a EUR invoice into lira", async () => {
    const path = await renderToFile(
      withStyle(sampleModel({ settings: { currency: "EUR", currencyRate: "38,1234", invoiceType: "SATIS" } }, 2), style),
    );
    const shown = text(path);
    expect(shown).toMatch(/Döviz kuru\s+1 EUR = 38,1234 TRY/u);
    expect(shown).toMatch(/Türk lirası karşılığı\s+TRY 228\.831,90/u);
    expect(shown).toContain("EUR 6.002,40");
  });

  it("draws the portal's QR code so that a reader decodes it", async () => {
    const qrValue = JSON.stringify({ vkntckn: "1234567890", no: "GIB2026000000012", tarih: "05/01/2026", odenecek: "7503.60" });
    const path = await renderToFile(withStyle(sampleModel({ qrValue }), style));
    execFileSync("pdftoppm", ["-r", "150", "-png", "-f", "1", "-l", "1", path, join(dir, `qr-${counter}`)]);
    const image = readdirSync(dir).find((name) => name.startsWith(`qr-${counter}`))!;
    const decoded = spawnSync("zbarimg", ["-q", "--raw", join(dir, image)], { encoding: "utf8" });
    expect(decoded.stdout.trim()).toBe(qrValue);
  });
});

describe("the document", () => {
  it("lays figures out tabular in the figures family only", async () => {
    await prepareInvoiceFonts();
    const width = (family: string, text: string) =>
      Font.getFont({ fontFamily: family, fontWeight: 400 }).data!.layout(text).advanceWidth;
    expect(width(FIGURES_FONT, "1111")).toBe(width(FIGURES_FONT, "0000"));
    expect(width(TEXT_FONT, "1111")).toBeLessThan(width(TEXT_FONT, "0000"));
  });

  it("is titled and authored after the invoice and drawn classic when the company has no design", async () => {
    const signed = await renderToFile(withStyle(sampleModel({ language: "both" }), undefined));
    const info = run("pdfinfo", signed);
    expect(info).toMatch(/^Title:\s+Fatura \/ Invoice GIB2026000000012$/mu);
    expect(info).toMatch(/^Author:\s+Acme Yazılım$/mu);
    expect(text(signed)).toContain("FATURA / INVOICE");

    const model = sampleModel({ gibNumber: "", ettn: "", language: "en" });
    const draft = await renderToFile({ ...model, company: { ...model.company, name: "" } });
    const draftInfo = run("pdfinfo", draft);
    expect(draftInfo).toMatch(/^Title:\s+Invoice$/mu);
    expect(draftInfo).not.toMatch(/^Author:/mu);
    const shown = text(draft);
    expect(shown).toContain("Company name");
    expect(shown).not.toContain("e-Archive invoice");
  });

  it("renders renders started together one after another, and a failed one fails alone", async () => {
    const broken = { ...sampleModel(), items: null } as unknown as PdfModel;
    const results = await Promise.allSettled([
      renderInvoicePDF(sampleModel()),
      renderInvoicePDF(broken),
      renderInvoicePDF(sampleModel({ items: [sampleItem(0, { name: "Son satır" })] })),
    ]);
    expect(results.map((result) => result.status)).toEqual(["fulfilled", "rejected", "fulfilled"]);
    const last = results[2] as PromiseFulfilledResult<Blob>;
    const path = join(dir, "last.pdf");
    writeFileSync(path, new Uint8Array(await last.value.arrayBuffer()));
    expect(text(path)).toContain("Son satır");
  });
});
