// Amounts as Turkish users type them ("1.250,50", "1250.50", "₺ 1.250 TL") and the number texts shown and sent.

const CURRENCY_SIGNS = /[\s₺$€£]|tl/giu;
const DIGITS = /^\d*$/u;

function groupedWhole(separator: "." | ","): RegExp {
  const sep = separator === "." ? "\\." : ",";
  return new RegExp(`^[1-9]\\d{0,2}(${sep}\\d{3})+$`, "u");
}

const DOT_GROUPED = groupedWhole(".");
const COMMA_GROUPED = groupedWhole(",");

/** The number an amount text stands for; none for anything else (negative amounts included). */
export function parseTurkishNumber(text: string): number | undefined {
  const cleaned = text.replace(CURRENCY_SIGNS, "");
  if (cleaned === "") return 0;
  const lastComma = cleaned.lastIndexOf(",");
  const lastDot = cleaned.lastIndexOf(".");
  let whole: string;
  let fraction: string;
  if (lastComma >= 0 && lastDot >= 0) {
    const decimalAt = Math.max(lastComma, lastDot);
    const grouped = lastComma > lastDot ? DOT_GROUPED : COMMA_GROUPED;
    whole = cleaned.slice(0, decimalAt);
    if (!grouped.test(whole)) return undefined;
    whole = whole.replace(/[.,]/gu, "");
    fraction = cleaned.slice(decimalAt + 1);
  } else if (lastDot >= 0 && DOT_GROUPED.test(cleaned)) {
    whole = cleaned.replaceAll(".", "");
    fraction = "";
  } else if (lastComma >= 0 || lastDot >= 0) {
    const decimalAt = Math.max(lastComma, lastDot);
    whole = cleaned.slice(0, decimalAt);
    fraction = cleaned.slice(decimalAt + 1);
  } else {
    whole = cleaned;
    fraction = "";
  }
  if (!DIGITS.test(whole) || !DIGITS.test(fraction) || (whole === "" && fraction === "")) return undefined;
  const value = Number(`${whole === "" ? "0" : whole}.${fraction === "" ? "0" : fraction}`);
  return Number.isFinite(value) ? value : undefined;
}

const POINT_DECIMAL = /^\d*\.\d+$/u;

/**
 * The number an exchange-rate text stands for. A rate is never written with thousands grouping (the
 * bulletin's 36.1250 is 36,1250), so a lone point is its decimal separator; anything else reads as an amount.
 */
export function parseRateNumber(text: string): number | undefined {
  const cleaned = text.replace(CURRENCY_SIGNS, "");
  if (POINT_DECIMAL.test(cleaned)) return Number(cleaned);
  return parseTurkishNumber(text);
}

/** True when a text holds at least one digit: a payable text of only "TL" or "₺" names no amount. */
export function hasDigit(text: string): boolean {
  return /\d/u.test(text);
}

/** "." and 4 to 6 decimals: 41.523 → "41.5230", 41.5230126 → "41.523013". */
export function rateToText(value: number): string {
  let text = value.toFixed(6);
  for (let i = 0; i < 2 && text.endsWith("0"); i++) text = text.slice(0, -1);
  return text;
}

const plainFormatters = new Map<number, Intl.NumberFormat>();

export function formatPlainNumber(value: number, maximumDecimals = 4): string {
  let formatter = plainFormatters.get(maximumDecimals);
  if (!formatter) {
    formatter = new Intl.NumberFormat("tr-TR", { useGrouping: false, maximumFractionDigits: maximumDecimals });
    plainFormatters.set(maximumDecimals, formatter);
  }
  return formatter.format(value);
}

const unitPriceFormatter = new Intl.NumberFormat("tr-TR", {
  useGrouping: true,
  minimumFractionDigits: 2,
  maximumFractionDigits: 8,
});

export function formatUnitPrice(value: number): string {
  return unitPriceFormatter.format(value);
}

const rateFormatter = new Intl.NumberFormat("tr-TR", {
  useGrouping: false,
  minimumFractionDigits: 4,
  maximumFractionDigits: 6,
});

export function formatRate(value: number): string {
  return rateFormatter.format(value);
}
