// Bank and contact fields of companies and customers: IBAN, SWIFT/BIC and e-mail.

export function normalizeIban(text: string): string {
  return text.replace(/[^A-Za-z0-9]/gu, "").toUpperCase();
}

// ISO 13616: the first four characters move to the end, letters count as 10 to 35, the remainder mod 97 is 1.
function ibanChecksumHolds(iban: string): boolean {
  const moved = iban.slice(4) + iban.slice(0, 4);
  let remainder = 0;
  for (const ch of moved) {
    const code = ch.charCodeAt(0);
    remainder = code >= 65 ? (remainder * 100 + (code - 55)) % 97 : (remainder * 10 + (code - 48)) % 97;
  }
  return remainder === 1;
}

export function isValidIban(text: string): boolean {
  const iban = normalizeIban(text);
  return /^TR[0-9]{24}$/u.test(iban) && ibanChecksumHolds(iban);
}

export function ibanBankCode(text: string): string | undefined {
  const iban = normalizeIban(text);
  return /^TR[0-9]{7}/u.test(iban) ? iban.slice(4, 9) : undefined;
}

export function isValidSwift(text: string): boolean {
  const swift = text.replace(/\s/gu, "").toUpperCase();
  return /^[A-Z]{4}[A-Z]{2}[A-Z0-9]{2}([A-Z0-9]{3})?$/u.test(swift);
}

export function isValidEmail(text: string): boolean {
  const match = /^[^\s@]+@([^\s@]{3,})$/u.exec(text.trim());
  const domain = match?.[1];
  return domain !== undefined && domain.slice(1, -1).includes(".");
}
