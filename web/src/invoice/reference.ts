// Invoice types, offered VAT rates and due days, PDF choices and the legal pages that messages link to.
import type { PdfLanguage, PdfStyle } from "../records/index.ts";

export interface InvoiceTypeRow {
  value: string;
  label: string;
}

export const INVOICE_TYPES: readonly InvoiceTypeRow[] = [
  { value: "SATIS", label: "SATIŞ" },
  { value: "IADE", label: "GENEL İADE" },
  { value: "TEVKIFAT", label: "TEVKİFAT" },
  { value: "TEVKIFATIADE", label: "TEVKİFAT İADE" },
  { value: "ISTISNA", label: "İSTİSNA" },
  { value: "OZELMATRAH", label: "ÖZEL MATRAH" },
  { value: "IHRACKAYITLI", label: "İHRAÇ KAYITLI" },
  { value: "KONAKLAMAVERGISI", label: "KONAKLAMA VERGİSİ" },
  { value: "YTBSATIS", label: "YATIRIM TEŞVİK SATIŞ" },
  { value: "YTBISTISNA", label: "YATIRIM TEŞVİK İSTİSNA" },
  { value: "YTBIADE", label: "YATIRIM TEŞVİK İADE" },
  { value: "YTBTEVKIFAT", label: "YATIRIM TEŞVİK TEVKİFAT" },
  { value: "YTBTEVKIFATIADE", label: "YATIRIM TEŞVİK TEVKİFAT İADE" },
];

/** The only types issued here; the others are listed so that their labels can be shown. */
export const ISSUABLE_INVOICE_TYPES: readonly string[] = ["SATIS", "ISTISNA"];

export const VAT_RATES: readonly number[] = [20, 10, 1, 0];

/** Days after the invoice date. */
export const DUE_DAY_PRESETS: readonly number[] = [0, 7, 14, 30];

export type { PdfLanguage, PdfStyle } from "../records/index.ts";

export const PDF_LANGUAGES: readonly PdfLanguage[] = ["tr", "en", "both"];
export const PDF_STYLES: readonly PdfStyle[] = ["classic", "minimal"];

export function isPdfLanguage(value: unknown): value is PdfLanguage {
  return PDF_LANGUAGES.includes(value as PdfLanguage);
}

export function isPdfStyle(value: unknown): value is PdfStyle {
  return PDF_STYLES.includes(value as PdfStyle);
}

export function pickPdfLanguage(...candidates: unknown[]): PdfLanguage {
  return candidates.find(isPdfLanguage) ?? "en";
}

export function pickPdfStyle(...candidates: unknown[]): PdfStyle {
  return candidates.find(isPdfStyle) ?? "classic";
}

export interface LegalReference {
  label: string;
  url: string;
  /** The day the page was last confirmed, year-month-day. */
  verifiedAt: string;
}

export const LEGAL_REFERENCES = {
  invoiceWindow: {
    label: "VUK md. 231/5",
    url: "https://www.gib.gov.tr/mevzuat/kanun/434",
    verifiedAt: "2026-10-10",
  },
  exportExemption: {
    label: "KDV Kanunu md. 11/1-a",
    url: "https://www.mevzuat.gov.tr/mevzuat?MevzuatNo=3065&MevzuatTur=1&MevzuatTertip=5",
    verifiedAt: "2026-10-10",
  },
  tcmbRates: {
    label: "TCMB gösterge niteliğindeki döviz kurları",
    url: "https://www.tcmb.gov.tr/kurlar/kurlar_tr.html",
    verifiedAt: "2026-10-12",
  },
} as const satisfies Record<string, LegalReference>;

export type LegalRule = keyof typeof LEGAL_REFERENCES;

export interface LegalRef {
  rule: LegalRule;
  text: string;
}

export interface LegalText {
  parts: readonly (string | LegalRef)[];
  text: string;
}

export function legalRef(rule: LegalRule, text: string): LegalRef {
  return { rule, text };
}

export function legalText(...parts: (string | LegalRef)[]): LegalText {
  return { parts, text: parts.map((part) => (typeof part === "string" ? part : part.text)).join("") };
}
