// The company's own details and bank details as they appear on the application's PDF: the field
// lists the settings screen and the agent tools share, and the two rules every edit goes through.
import {
  formatPhone,
  ibanBankCode,
  isPhonePrefixOnly,
  isValidEmail,
  isValidIban,
  isValidPhone,
  isValidSwift,
  isValidTckn,
  isValidVkn,
  normalizeIban,
} from "../invoice";
import type { CompanyInfo } from "../records";

export type CompanyFieldKind = "taxID" | "textarea" | "phone" | "email" | "iban" | "swift";

export interface CompanyFieldSpec {
  key: Exclude<keyof CompanyInfo, "logo" | "pdfStyle">;
  /** Plain text when absent. */
  kind?: CompanyFieldKind;
  label: string;
  placeholder: string;
}

/** One address for the e-mail placeholder and the e-mail message, so the two never disagree. */
export const EXAMPLE_COMPANY_EMAIL = "muhasebe@firma.com.tr";

export const COMPANY_DETAIL_FIELDS: readonly CompanyFieldSpec[] = [
  { key: "name", label: "Firma adı ya da unvan", placeholder: "Firma Adı A.Ş." },
  { key: "taxID", kind: "taxID", label: "VKN / TCKN", placeholder: "1234567890" },
  { key: "taxOffice", label: "Vergi dairesi", placeholder: "Kadıköy" },
  { key: "address", kind: "textarea", label: "Adres", placeholder: "Tam adres" },
  { key: "phone", kind: "phone", label: "Telefon", placeholder: "+90 532 123 45 67" },
  { key: "email", kind: "email", label: "E-posta", placeholder: EXAMPLE_COMPANY_EMAIL },
];

export const BANK_DETAIL_FIELDS: readonly CompanyFieldSpec[] = [
  { key: "bankName", label: "Banka adı", placeholder: "Ziraat Bankası" },
  { key: "accountHolder", label: "Hesap sahibi", placeholder: "Ad Soyad" },
  { key: "iban", kind: "iban", label: "IBAN", placeholder: "TR00 0000 0000 0000 0000 0000 00" },
  { key: "swiftCode", kind: "swift", label: "SWIFT kodu", placeholder: "TCZBTR2AXXX" },
  { key: "bankAddress", kind: "textarea", label: "Banka adresi", placeholder: "Banka şube adresi" },
];

export function validateCompanyField(kind: CompanyFieldKind | undefined, value: string): string | undefined {
  const text = value.trim();
  if (text === "") return undefined;
  switch (kind) {
    case "email":
      return isValidEmail(text) ? undefined : `E-postayı ${EXAMPLE_COMPANY_EMAIL} biçiminde yaz`;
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

/** The Turkish banks by the bank code of an IBAN (the banks' EFT codes). */
export const BANK_CODES: Readonly<Record<string, string>> = {
  "00010": "Ziraat Bankası",
  "00012": "Halkbank",
  "00015": "VakıfBank",
  "00016": "Türk Eximbank",
  "00032": "TEB",
  "00046": "Akbank",
  "00059": "Şekerbank",
  "00062": "Garanti BBVA",
  "00064": "İş Bankası",
  "00067": "Yapı Kredi",
  "00091": "A&T Bank",
  "00092": "Citibank",
  "00096": "Turkish Bank",
  "00099": "ING",
  "00103": "Fibabanka",
  "00109": "ICBC Turkey",
  "00111": "QNB",
  "00115": "Deutsche Bank",
  "00123": "HSBC",
  "00124": "Alternatif Bank",
  "00125": "Burgan Bank",
  "00134": "DenizBank",
  "00135": "Anadolubank",
  "00143": "Aktif Bank",
  "00146": "Odeabank",
  "00203": "Albaraka Türk",
  "00205": "Kuveyt Türk",
  "00206": "Türkiye Finans",
  "00209": "Ziraat Katılım",
  "00210": "Vakıf Katılım",
  "00211": "Emlak Katılım",
};

export function bankNameFromIban(iban: string): string | undefined {
  const code = ibanBankCode(iban);
  return code === undefined ? undefined : BANK_CODES[code];
}
