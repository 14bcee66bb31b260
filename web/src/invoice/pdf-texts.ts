// The words and number forms of the own invoice PDF, in Turkish, English or both at once.
import { findCountry } from "./countries.ts";
import type { PdfLanguage } from "./reference.ts";
import { unitLabel } from "./units.ts";

const LABELS_TR = {
  accountHolder: "Hesap sahibi",
  amount: "Tutar",
  bankAddress: "Banka adresi",
  bankDetails: "Banka bilgileri",
  bankName: "Banka",
  billedTo: "Sayın",
  companyNameFallback: "Firma adı",
  date: "Tarih",
  description: "Açıklama",
  discount: "İndirim",
  dueDate: "Son ödeme tarihi",
  eArchiveInvoice: "e-Arşiv fatura",
  ettn: "ETTN",
  exchangeRate: "Döviz kuru",
  from: "Düzenleyen",
  gibNumber: "GİB no",
  iban: "IBAN",
  invoice: "Fatura",
  invoiceNumber: "Fatura no",
  note: "Not",
  paymentTotal: "Ödenecek tutar",
  quantity: "Miktar",
  subtotal: "Ara toplam",
  swiftCode: "SWIFT",
  taxID: "VKN/TCKN",
  taxOffice: "Vergi dairesi",
  total: "Genel toplam",
  totalInTRY: "Türk lirası karşılığı",
  unitPrice: "Birim fiyat",
  vat: "KDV",
};

export type PdfLabelKey = keyof typeof LABELS_TR;
export type PdfLabels = Readonly<Record<PdfLabelKey, string>>;

const LABELS_EN: PdfLabels = {
  accountHolder: "Account holder",
  amount: "Amount",
  bankAddress: "Bank address",
  bankDetails: "Bank details",
  bankName: "Bank",
  billedTo: "Billed to",
  companyNameFallback: "Company name",
  date: "Date",
  description: "Description",
  discount: "Discount",
  dueDate: "Due date",
  eArchiveInvoice: "e-Archive invoice",
  ettn: "ETTN",
  exchangeRate: "Exchange rate",
  from: "From",
  gibNumber: "GİB no",
  iban: "IBAN",
  invoice: "Invoice",
  invoiceNumber: "Invoice no.",
  note: "Note",
  paymentTotal: "Amount due",
  quantity: "Qty",
  subtotal: "Subtotal",
  swiftCode: "SWIFT",
  taxID: "Tax ID",
  taxOffice: "Tax office",
  total: "Total",
  totalInTRY: "Total in Turkish lira",
  unitPrice: "Unit price",
  vat: "VAT",
};

function bothLabels(): PdfLabels {
  const keys = Object.keys(LABELS_TR) as PdfLabelKey[];
  return Object.fromEntries(
    keys.map((key) => {
      const tr = LABELS_TR[key];
      const en = LABELS_EN[key];
      return [key, tr === en ? tr : `${tr} / ${en}`];
    }),
  ) as PdfLabels;
}

export const PDF_LABELS: Readonly<Record<PdfLanguage, PdfLabels>> = {
  tr: LABELS_TR,
  en: LABELS_EN,
  both: bothLabels(),
};

export interface UnitWords {
  tr: string;
  en: string;
  enPlural: string;
}

export const UNIT_WORDS: Readonly<Record<string, UnitWords>> = {
  ANN: { tr: "yıl", en: "year", enPlural: "years" },
  BX: { tr: "kutu", en: "box", enPlural: "boxes" },
  D61: { tr: "dakika", en: "minute", enPlural: "minutes" },
  D62: { tr: "saniye", en: "second", enPlural: "seconds" },
  DAY: { tr: "gün", en: "day", enPlural: "days" },
  HUR: { tr: "saat", en: "hour", enPlural: "hours" },
  MON: { tr: "ay", en: "month", enPlural: "months" },
  PA: { tr: "paket", en: "package", enPlural: "packages" },
  PR: { tr: "çift", en: "pair", enPlural: "pairs" },
  SET: { tr: "set", en: "set", enPlural: "sets" },
};

export const MONTH_NAMES_EN: readonly string[] = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];

const SLASH = " / ";

function locale(language: PdfLanguage): "tr-TR" | "en-US" {
  return language === "en" ? "en-US" : "tr-TR";
}

export function upperCaseLabel(language: PdfLanguage, text: string): string {
  if (language !== "both") return text.toLocaleUpperCase(locale(language));
  const at = text.indexOf(SLASH);
  if (at < 0) return text.toLocaleUpperCase("tr-TR");
  return `${text.slice(0, at).toLocaleUpperCase("tr-TR")}${SLASH}${text.slice(at + SLASH.length).toLocaleUpperCase("en-US")}`;
}

export function formatPdfDate(language: PdfLanguage, text: string): string {
  if (text === "") return "";
  const [day = "", month = "", year = ""] = text.split(text.includes("/") ? "/" : "-");
  const monthNumber = /^\d+$/u.test(month) ? Number(month) : Number.NaN;
  if (day === "" || year === "" || !(monthNumber >= 1 && monthNumber <= 12)) return text;
  if (language === "en") return `${day} ${MONTH_NAMES_EN[monthNumber - 1]} ${year}`;
  return `${day.padStart(2, "0")}.${String(monthNumber).padStart(2, "0")}.${year}`;
}

const formatters = new Map<string, Intl.NumberFormat>();

function formatter(language: PdfLanguage, minimum: number, maximum: number): Intl.NumberFormat {
  const key = `${locale(language)}:${minimum}:${maximum}`;
  let found = formatters.get(key);
  if (!found) {
    found = new Intl.NumberFormat(locale(language), {
      useGrouping: true,
      minimumFractionDigits: minimum,
      maximumFractionDigits: maximum,
    });
    formatters.set(key, found);
  }
  return found;
}

export function formatPdfAmount(language: PdfLanguage, value: number, decimals = 2): string {
  return formatter(language, decimals, decimals).format(value);
}

export function formatPdfRate(language: PdfLanguage, value: number): string {
  return formatter(language, 4, 6).format(value);
}

export function formatPdfMoney(language: PdfLanguage, currency: string, value: number): string {
  return `${currency} ${formatPdfAmount(language, value, 2)}`;
}

export function formatPdfNumber(language: PdfLanguage, value: number): string {
  return language === "en" ? String(value) : formatter(language, 0, 20).format(value);
}

export function formatPdfPercent(language: PdfLanguage, value: number): string {
  const number = formatter(language, 0, 2).format(value);
  return language === "en" ? `${number}%` : `%${number}`;
}

function unitWord(language: PdfLanguage, quantity: number, unit: string): string {
  const words = UNIT_WORDS[unit];
  if (!words) return unitLabel(unit) ?? unit;
  if (language !== "en") return words.tr;
  return quantity === 1 ? words.en : words.enPlural;
}

export function formatPdfQuantity(language: PdfLanguage, quantity: number, unit?: string | null): string {
  const number = formatPdfNumber(language, quantity);
  return unit && unit !== "C62" ? `${number} ${unitWord(language, quantity, unit)}` : number;
}

export function pdfCountryName(language: PdfLanguage, text: string): string {
  const country = findCountry(text);
  if (!country) return text;
  if (language === "tr") return country.label;
  if (language === "en") return country.en;
  return country.label === country.en ? country.label : `${country.label}${SLASH}${country.en}`;
}
