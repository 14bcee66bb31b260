// Telephone numbers: Turkish numbers as "+90 532 123 45 67", foreign ones as "+" and the typed groups.

/** The text an empty telephone field starts with. */
export const PHONE_PREFIX = "+90 ";

const NATIONAL_DIGITS = 10;
const MAX_DIGITS = 15;
const TURKISH_FORMAT = /^\+90 \d{3} \d{3} \d{2} \d{2}$/u;

/** A field holding only "+", "+9", "+90" or part of that counts as empty. */
export function isPhonePrefixOnly(text: string): boolean {
  return /^\+?9?0?$/u.test(text.replace(/\s/gu, ""));
}

function dropLeadingDigits(groups: string[], count: number): string[] {
  let left = count;
  const rest: string[] = [];
  for (const group of groups) {
    const cut = Math.min(left, group.length);
    left -= cut;
    if (group.length > cut) rest.push(group.slice(cut));
  }
  return rest;
}

function keepDigits(groups: string[], count: number): string[] {
  let left = count;
  const kept: string[] = [];
  for (const group of groups) {
    if (left <= 0) break;
    kept.push(group.slice(0, left));
    left -= group.length;
  }
  return kept;
}

export function formatPhone(text: string, options: { cap?: boolean } = {}): string {
  const cap = options.cap ?? false;
  const trimmed = text.trim();
  if (trimmed === "") return "";
  const international = trimmed.startsWith("+");
  let groups = trimmed.split(/\D+/u).filter((group) => group !== "");
  if (!international) {
    const joined = groups.join("");
    if (joined.startsWith("00")) groups = dropLeadingDigits(groups, 2);
    else if (!joined.startsWith("90")) groups = ["90", ...groups];
  }
  const digits = groups.join("");
  if (digits.startsWith("90")) {
    let national = digits.slice(2).replace(/^0+/u, "");
    if (cap) national = national.slice(0, NATIONAL_DIGITS);
    const parts = [national.slice(0, 3), national.slice(3, 6), national.slice(6, 8), national.slice(8)];
    return "+90" + parts.filter((part) => part !== "").map((part) => ` ${part}`).join("");
  }
  if (cap) groups = keepDigits(groups, MAX_DIGITS);
  const result = `+${groups.join(" ")}`;
  // Lets someone typing a foreign number start the next group.
  if (cap && result !== "+" && /\s$/u.test(text)) return `${result} `;
  return result;
}

export function isValidPhone(text: string): boolean {
  const formatted = formatPhone(text);
  if (formatted.startsWith("+90")) return TURKISH_FORMAT.test(formatted);
  if (!/^\+[1-9]/u.test(formatted) || formatted.startsWith("+9 ")) return false;
  const digitCount = formatted.replace(/\D/gu, "").length;
  return digitCount >= 8 && digitCount <= MAX_DIGITS;
}

/**
 * The phone the portal sent an SMS code to, as the signing dialog shows it: grouped as every Turkish
 * number here ("+90 *** *** 45 67") with all but the last four digits hidden. A text the portal
 * masked itself ("5XX XXX 12 34") is kept as it came.
 */
export function maskedPhoneText(text: string): string {
  const trimmed = text.trim();
  if (/[^\d\s+()-]/u.test(trimmed)) return trimmed;
  const digits = trimmed.replace(/\D/gu, "");
  const national = digits.replace(/^(?:90|0)(?=\d{10}$)/u, "");
  if (national.length <= 4) return "****";
  const hidden = "*".repeat(national.length - 4) + national.slice(-4);
  if (national.length !== NATIONAL_DIGITS) return hidden;
  return `+90 ${hidden.slice(0, 3)} ${hidden.slice(3, 6)} ${hidden.slice(6, 8)} ${hidden.slice(8)}`;
}
