// Every money figure: the rounding rule, line amounts, invoice sums, VAT by rate and the payable total.
import { hasDigit, parseTurkishNumber } from "./numbers.ts";

/** A value that is absent or not a finite number counts as 0. */
export function finiteOrZero(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** Two decimals, halves away from zero: 1.005 → 1.01, −0.004 → 0 (never −0). */
export function roundMoney(value: number): number {
  if (!Number.isFinite(value)) return value;
  // Re-reading at 15 significant digits removes the binary noise, so that 1.005 × 100 is 100.5.
  const cents = Math.round(Number((Math.abs(value) * 100).toPrecision(15)));
  if (cents === 0) return 0;
  const rounded = cents / 100;
  return value < 0 ? -rounded : rounded;
}

/** The amounts of a line as any of its shapes carries them (form line, saved service, portal line). */
export interface MoneyLine {
  quantity?: number | undefined;
  unitPrice?: number | undefined;
  discountAmount?: number | undefined;
  discountRate?: number | undefined;
  VATRate?: number | undefined;
}

export interface LineTotals {
  gross: number;
  discount: number;
  net: number;
  vat: number;
}

export interface InvoiceTotals extends LineTotals {
  total: number;
}

export interface VatBreakdownEntry {
  rate: number;
  vat: number;
}

/**
 * The largest amount the portal is sent: every figure up to it has its exact two-decimal text, and sums of
 * such figures stay exact to the kuruş in floating point.
 */
export const MAX_AMOUNT = 999_999_999_999.99;

/** True when an amount can be sent as its exact two-decimal text. */
export function isSendableAmount(value: number): boolean {
  return Number.isFinite(value) && Math.abs(value) <= MAX_AMOUNT;
}

/** A finite number as the decimal it prints as: 33.335 → 33335 × 10⁻³, 1e+22 → 1 × 10²². */
function decimalOf(value: number): { digits: bigint; exponent: number } {
  const [mantissa = "0", power = "0"] = String(value).toLowerCase().split("e");
  const [whole = "0", fraction = ""] = mantissa.split(".");
  return { digits: BigInt(`${whole}${fraction}`), exponent: Number(power) - fraction.length };
}

/**
 * a × b ÷ divisor in whole kuruş, halves away from zero, computed on the decimals the numbers print as: a
 * product of a quantity and a price can need more digits than a float holds, and a lost digit moves a kuruş.
 */
function productInCents(a: number, b: number, divisor: bigint): number {
  if (a === 0 || b === 0) return 0;
  const x = decimalOf(a);
  const y = decimalOf(b);
  let numerator = x.digits * y.digits * 100n;
  let denominator = divisor;
  const exponent = x.exponent + y.exponent;
  if (exponent >= 0) numerator *= 10n ** BigInt(exponent);
  else denominator *= 10n ** BigInt(-exponent);
  const negative = numerator < 0n;
  const size = negative ? -numerator : numerator;
  const cents = (size * 2n + denominator) / (denominator * 2n);
  return Number(negative ? -cents : cents);
}

export function lineTotals(line: MoneyLine): LineTotals {
  const gross = productInCents(finiteOrZero(line.quantity), finiteOrZero(line.unitPrice), 1n) / 100 || 0;
  const discount = roundMoney(finiteOrZero(line.discountAmount));
  const net = roundMoney(gross - discount);
  const vat = productInCents(net, finiteOrZero(line.VATRate), 100n) / 100 || 0;
  return { gross, discount, net, vat };
}

export function invoiceTotals(lines: readonly MoneyLine[]): InvoiceTotals {
  const sum = { gross: 0, discount: 0, net: 0, vat: 0 };
  for (const line of lines) {
    const totals = lineTotals(line);
    sum.gross += totals.gross;
    sum.discount += totals.discount;
    sum.net += totals.net;
    sum.vat += totals.vat;
  }
  return {
    gross: roundMoney(sum.gross),
    discount: roundMoney(sum.discount),
    net: roundMoney(sum.net),
    vat: roundMoney(sum.vat),
    total: roundMoney(sum.net + sum.vat),
  };
}

/** VAT per rate, highest rate first; a rate without VAT (0 %) keeps its entry. */
export function vatBreakdown(lines: readonly MoneyLine[]): VatBreakdownEntry[] {
  const byRate = new Map<number, number>();
  for (const line of lines) {
    const rate = finiteOrZero(line.VATRate);
    byRate.set(rate, (byRate.get(rate) ?? 0) + lineTotals(line).vat);
  }
  return [...byRate]
    .map(([rate, vat]) => ({ rate, vat: roundMoney(vat) }))
    .sort((a, b) => b.rate - a.rate);
}

export interface PaymentTotalSource {
  advancedFields: { paymentTotal: string };
}

/**
 * The payable amount: the typed payment text, else the invoice total. A text that is not an amount
 * (a bare "TL" or "₺" included, which names no amount at all) falls back to the total; validation
 * refuses such a text before anything is issued.
 */
export function paymentTotal(form: PaymentTotalSource, total: number): number {
  const text = form.advancedFields.paymentTotal.trim();
  if (text === "" || !hasDigit(text)) return total;
  return parseTurkishNumber(text) ?? total;
}

export function discountFromRate(line: MoneyLine, rate: number): number {
  return roundMoney((lineTotals(line).gross * rate) / 100);
}
