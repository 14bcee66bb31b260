// How long each text of a record or an invoice may be, the same for an agent's arguments and for
// the fields of the screens. Where the portal's form has a length of its own it is used; every other
// text stays well inside what the portal and a PDF line take.

export const TEXT_LIMITS = {
  /** Any free text without a length of its own: names, addresses, notes, search words. */
  text: 500,
  /** An invoice UUID (ETTN). */
  uuid: 36,
  /** A VKN/TCKN as typed, with blanks or dots between the digits. */
  taxIdInput: 20,
  /** A code of a fixed list (unit, currency), a date or a time. */
  code: 20,
  /** An IBAN as the bank-details field shows it, in groups of four. */
  iban: 42,
  /** A SWIFT code, with room for blanks. */
  swift: 20,
  /** A phone number with its country code and blanks. */
  phone: 30,
  /** An e-mail address (the longest one a mail system delivers). */
  email: 254,
  /** An id Korvane gave a record, a scan or a signing. */
  id: 100,
} as const;

/** The bound of a company-details field by its kind (as the settings screen and the agent tool take it). */
export function companyFieldLimit(kind: string | undefined): number {
  switch (kind) {
    case "iban":
      return TEXT_LIMITS.iban;
    case "swift":
      return TEXT_LIMITS.swift;
    case "phone":
      return TEXT_LIMITS.phone;
    case "email":
      return TEXT_LIMITS.email;
    case "taxID":
      return TEXT_LIMITS.taxIdInput;
    default:
      return TEXT_LIMITS.text;
  }
}
