// Names under which an invoice's documents are saved into the Downloads folder.
import type { PdfLanguage } from "./reference.ts";

export interface FileNameWords {
  prefix: string;
  undated: string;
  entityFallback: string;
  recipientFallback: string;
}

export const FILE_NAME_WORDS: Readonly<Record<"tr" | "en", FileNameWords>> = {
  tr: { prefix: "Fatura", undated: "tarihsiz", entityFallback: "sirket", recipientFallback: "alici" },
  en: { prefix: "Invoice", undated: "undated", entityFallback: "company", recipientFallback: "recipient" },
};

/** The longest file name a disk takes, in bytes of UTF-8. */
export const FILE_NAME_MAX_BYTES = 255;
/** What the saver may add before the extension when the name is taken. */
const TAKEN_SUFFIX = " (999)";

const encoder = new TextEncoder();

function utf8Length(text: string): number {
  return encoder.encode(text).length;
}

export function fileSlug(text: string | null | undefined, fallback: string): string {
  const slug = (text ?? "")
    .replace(/[\u0000-\u001f]/gu, "")
    .replace(/[^\p{L}\p{N}]+/gu, "-")
    .replace(/-+/gu, "-")
    .replace(/^-|-$/gu, "")
    .trim();
  return slug === "" ? fallback : slug;
}

export function fileDate(text: string | null | undefined, fallback: string): string {
  if (text == null || text === "") return fallback;
  const separator = text.includes("/") ? "/" : text.includes("-") ? "-" : undefined;
  if (separator === undefined) return fileSlug(text, fallback);
  const [day = "", month = "", year = ""] = text.split(separator);
  if (day === "" || month === "" || year === "") return fileSlug(text, fallback);
  return `${year}-${month.padStart(2, "0")}-${day.padStart(2, "0")}`;
}

/**
 * The name cut so that, with " (999)" added for a taken name and the extension, it still fits the
 * disk's limit; the cut falls between characters, never inside one.
 */
export function fitFileName(stem: string, extension: string): string {
  const budget = FILE_NAME_MAX_BYTES - utf8Length(`${TAKEN_SUFFIX}.${extension}`);
  let kept = "";
  let used = 0;
  for (const ch of stem) {
    const size = utf8Length(ch);
    if (used + size > budget) {
      kept = kept.replace(/-+$/u, "");
      break;
    }
    kept += ch;
    used += size;
  }
  return `${kept}.${extension}`;
}

export interface InvoiceFileNameParts {
  companyName: string;
  date: string | null | undefined;
  entityName: string;
  gibNumber?: string | null | undefined;
  recipientTitle: string;
}

/** The recipient as a file name names it: a company by its title, a person by name and surname. */
export function recipientFileTitle(recipient: { title: string; name: string; surname: string }): string {
  const title = recipient.title.trim();
  return title !== "" ? title : `${recipient.name.trim()} ${recipient.surname.trim()}`.trim();
}

// The company by its own title; the name the user gave the company in Korvane only when it has none.
function nameParts(parts: InvoiceFileNameParts, words: FileNameWords): string[] {
  const entity = parts.companyName.trim() !== "" ? parts.companyName : parts.entityName;
  return [
    words.prefix,
    fileDate(parts.date, words.undated),
    fileSlug(entity, words.entityFallback),
    fileSlug(parts.recipientTitle, words.recipientFallback),
    parts.gibNumber ? fileSlug(parts.gibNumber, "") : "",
  ].filter((part) => part !== "");
}

export function invoicePdfFileName(parts: InvoiceFileNameParts & { language: PdfLanguage }): string {
  const words = FILE_NAME_WORDS[parts.language === "en" ? "en" : "tr"];
  return fitFileName(nameParts(parts, words).join("-"), "pdf");
}

export function earsivFileName(parts: InvoiceFileNameParts, extension: "pdf" | "zip"): string {
  return fitFileName(["e-Arsiv", ...nameParts(parts, FILE_NAME_WORDS.tr)].join("-"), extension);
}
