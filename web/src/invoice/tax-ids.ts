// Turkish tax numbers: VKN (10 digits, companies), TCKN (11 digits, persons) and the portal's placeholders.

export const PLACEHOLDER_TAX_IDS: readonly string[] = ["2222222222", "22222222222", "11111111111"];
/** The VKN written for a recipient abroad. */
export const FOREIGN_TAX_ID = "2222222222";
/** The TCKN written for a person whose number is not disclosed. */
export const UNDISCLOSED_TCKN = "11111111111";

export type TaxIdKind = "foreign" | "undisclosed" | "vkn" | "tckn";

const ONLY_DIGITS = /^[0-9]*$/;

function digitsOf(text: string, length: number): number[] | undefined {
  if (text.length !== length || !ONLY_DIGITS.test(text)) return undefined;
  return Array.from(text, (ch) => ch.charCodeAt(0) - 48);
}

export function isPlaceholderTaxId(text: string): boolean {
  return PLACEHOLDER_TAX_IDS.includes(text.trim());
}

export function isValidVkn(text: string): boolean {
  const d = digitsOf(text, 10);
  if (!d) return false;
  let sum = 0;
  for (let i = 0; i < 9; i++) {
    const r = ((d[i] ?? 0) + 9 - i) % 10;
    const v = (r * 2 ** (9 - i)) % 9;
    sum += r !== 0 && v === 0 ? 9 : v;
  }
  return (10 - (sum % 10)) % 10 === d[9];
}

export function isValidTckn(text: string): boolean {
  const d = digitsOf(text, 11);
  if (!d || d[0] === 0) return false;
  const at = (i: number) => d[i] ?? 0;
  const odd = at(0) + at(2) + at(4) + at(6) + at(8);
  const even = at(1) + at(3) + at(5) + at(7);
  const tenth = (((odd * 7 - even) % 10) + 10) % 10;
  const firstTen = d.slice(0, 10).reduce((a, b) => a + b, 0);
  return tenth === at(9) && firstTen % 10 === at(10);
}

export function taxIdKind(text: string): TaxIdKind | undefined {
  const id = text.trim();
  if (id === FOREIGN_TAX_ID) return "foreign";
  if (PLACEHOLDER_TAX_IDS.includes(id)) return "undisclosed";
  if (isValidVkn(id)) return "vkn";
  if (isValidTckn(id)) return "tckn";
  return undefined;
}

export function taxIdProblem(text: string): string | undefined {
  const id = text.trim();
  if (id === "") return "VKN ya da TCKN yaz";
  if (!ONLY_DIGITS.test(id)) return "VKN ya da TCKN’yi yalnızca rakamla yaz";
  if (id.length !== 10 && id.length !== 11) return "VKN 10, TCKN 11 haneli olur";
  if (taxIdKind(id) !== undefined) return undefined;
  if (id.length === 10) return "Bu VKN’nin kontrol hanesi tutmuyor. Numarayı kontrol et.";
  if (id.startsWith("0")) return "TCKN 0 ile başlamaz. Numarayı kontrol et.";
  return "Bu TCKN’nin kontrol haneleri tutmuyor. Numarayı kontrol et.";
}

export function compactTaxId(text: string): string {
  return text.replace(/[\s.-]/gu, "");
}

export function sameAsOwnTaxIdWarning(
  recipientTaxId: string,
  ownTaxId: string | null | undefined,
): string | undefined {
  const recipient = compactTaxId(recipientTaxId);
  if (recipient === "" || isPlaceholderTaxId(recipient)) return undefined;
  if (recipient !== compactTaxId(ownTaxId ?? "")) return undefined;
  return "Alıcının VKN / TCKN’si senin şirketininkiyle aynı. Kendine fatura kesmediğinden emin ol.";
}
