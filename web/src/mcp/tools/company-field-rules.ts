// The company detail fields and their two rules (stored form, check) as the settings screen keeps
// them. Stands in until the settings screen's company-fields module is on this branch; then this
// file goes and the tools import COMPANY_DETAIL_FIELDS, BANK_DETAIL_FIELDS, normalizeCompanyField and
// validateCompanyField from there.
import {
  formatPhone,
  isPhonePrefixOnly,
  isValidEmail,
  isValidIban,
  isValidPhone,
  isValidSwift,
  isValidTckn,
  isValidVkn,
  normalizeIban,
} from "../../invoice";
import type { CompanyInfo } from "../../records";

export type CompanyFieldKind = "taxID" | "textarea" | "phone" | "email" | "iban" | "swift";

export interface CompanyFieldSpec {
  key: Exclude<keyof CompanyInfo, "logo" | "pdfStyle">;
  kind?: CompanyFieldKind;
}

export const COMPANY_DETAIL_FIELDS: readonly CompanyFieldSpec[] = [
  { key: "name" },
  { key: "taxID", kind: "taxID" },
  { key: "taxOffice" },
  { key: "address", kind: "textarea" },
  { key: "phone", kind: "phone" },
  { key: "email", kind: "email" },
];

export const BANK_DETAIL_FIELDS: readonly CompanyFieldSpec[] = [
  { key: "bankName" },
  { key: "accountHolder" },
  { key: "iban", kind: "iban" },
  { key: "swiftCode", kind: "swift" },
  { key: "bankAddress", kind: "textarea" },
];

export function validateCompanyField(kind: CompanyFieldKind | undefined, value: string): string | undefined {
  const text = value.trim();
  if (text === "") return undefined;
  switch (kind) {
    case "email":
      return isValidEmail(text) ? undefined : "E-postayı muhasebe@firma.com.tr biçiminde yaz";
    case "iban":
      if (!/^TR\d{24}$/.test(normalizeIban(text))) return "IBAN, TR ve 24 rakamdan oluşur. Eksik ya da fazla haneyi düzelt.";
      return isValidIban(text) ? undefined : "Bu IBAN’ın kontrol haneleri tutmuyor. Numarayı kontrol et.";
    case "phone":
      return isPhonePrefixOnly(text) || isValidPhone(text)
        ? undefined
        : "Telefonu ülke koduyla yaz, örneğin +90 532 123 45 67 ya da +49 30 1234 5678";
    case "swift":
      return isValidSwift(text) ? undefined : "SWIFT kodu 8 ya da 11 harf ve rakamdan oluşur. Örnek: TCZBTR2AXXX";
    case "taxID": {
      const digits = text.replace(/\s/g, "");
      if (!/^(\d{10}|\d{11})$/.test(digits)) return "VKN 10, TCKN 11 haneli olur. Yalnızca rakam yaz.";
      if (digits.length === 10)
        return isValidVkn(digits) ? undefined : "Bu VKN’nin kontrol hanesi tutmuyor. Numarayı kontrol et.";
      return isValidTckn(digits) ? undefined : "Bu TCKN’nin kontrol haneleri tutmuyor. Numarayı kontrol et.";
    }
    default:
      return undefined;
  }
}

export function normalizeCompanyField(kind: CompanyFieldKind | undefined, value: string): string {
  switch (kind) {
    case "email":
      return value.trim();
    case "iban":
      return normalizeIban(value).replace(/(.{4})(?=.)/g, "$1 ");
    case "phone":
      return isPhonePrefixOnly(value) ? "" : formatPhone(value);
    case "swift":
      return value.replace(/\s/g, "").toUpperCase();
    case "taxID":
      return value.replace(/\s/g, "");
    default:
      return value;
  }
}
