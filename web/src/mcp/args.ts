// Argument schemas that several tools share; each check carries its own Turkish message.
import { CURRENCIES } from "../invoice/currencies";
import { compactTaxId } from "../invoice/tax-ids";
import { foldTurkish } from "../invoice/turkish";
import { UNITS } from "../invoice/units";
import { TEXT_LIMITS } from "../records/text-limits";
import { z } from "./zod";

export const DATE_PATTERN = /^\d{2}\/\d{2}\/\d{4}$/;
export const TIME_PATTERN = /^(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d$/;
export const CURRENCY_PATTERN = /^[A-Za-z]{3}$/;

export const ARGUMENT_TEXTS = {
  date: "Tarihi GG/AA/YYYY biçiminde yaz, örneğin 01/10/2026.",
  noSuchDay: "Takvimde böyle bir gün yok.",
  afterToday: "Tarih bugünden sonra olamaz.",
  time: "Saati SS:DD:SS biçiminde yaz, 00:00:00 ile 23:59:59 arasında.",
  currency: "Üç harfli bir para birimi kodu yaz, örneğin USD.",
  unknownCurrency: "GİB bu para birimi kodunu tanımıyor. TRY, USD ya da EUR gibi bir kod yaz.",
  unknownUnit: "GİB bu birim kodunu tanımıyor. C62, HUR, DAY, MON ya da ANN gibi bir kod yaz.",
  twoDecimals: "Tutarı en çok iki ondalıkla yaz, örneğin 1250.50.",
} as const;

const pad = (n: number) => String(n).padStart(2, "0");

/** True when DD/MM/YYYY names a day of the calendar (an overflowing day or month does not). */
export function isCalendarDate(text: string): boolean {
  const [day, month, year] = text.split("/").map(Number) as [number, number, number];
  const date = new Date(Date.UTC(year, month - 1, day));
  if (year < 100) date.setUTCFullYear(year);
  return `${pad(date.getUTCDate())}/${pad(date.getUTCMonth() + 1)}/${date.getUTCFullYear()}` === text;
}

// The parts, not the formatted text: an engine may write a locale's date in a pattern of its own
// (WebKitGTK writes en-CA as 12/27/2026), but each part keeps its type.
const istanbulDay = new Intl.DateTimeFormat("en-US", {
  timeZone: "Europe/Istanbul",
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  calendar: "gregory",
  numberingSystem: "latn",
});

/** Today in Istanbul as YYYYMMDD. */
export function istanbulToday(now: Date = new Date()): string {
  const parts = istanbulDay.formatToParts(now);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((entry) => entry.type === type)?.value ?? "";
  return `${part("year").padStart(4, "0")}${part("month").padStart(2, "0")}${part("day").padStart(2, "0")}`;
}

export function isNotAfterToday(text: string, now: Date = new Date()): boolean {
  const [day, month, year] = text.split("/");
  return `${year}${month}${day}` <= istanbulToday(now);
}

/** A text argument with its bound: the portal form's length where known, else a generous default. */
export function textArgument(max: number = TEXT_LIMITS.text) {
  return z.string().max(max);
}

/**
 * One of fixed values, recognised however an agent spells it: "satis", "Satış" and "SATIS" are one
 * value, as the search fields fold names. The schema still lists the values as written.
 */
export function choiceArgument<const T extends readonly [string, ...string[]]>(values: T) {
  const byFolded = new Map(values.map((value) => [foldTurkish(value), value]));
  return z
    .preprocess(
      (input) => (typeof input === "string" ? (byFolded.get(foldTurkish(input)) ?? input) : input),
      z.enum(values),
    )
    .meta({ type: "string", enum: [...values] });
}

// UUIDs compare without case; the portal writes them in lower case.
export const uuidArgument = z
  .string()
  .max(TEXT_LIMITS.uuid)
  .transform((text) => text.trim().toLowerCase())
  .pipe(z.string().min(1))
  .describe("Invoice UUID (ettn) from list_invoices or create_invoice");

/** A VKN/TCKN as a person writes it: blanks, dots and dashes between the digits are dropped first. */
export function taxIdArgument(message: string) {
  return z
    .string()
    .max(TEXT_LIMITS.taxIdInput)
    .transform(compactTaxId)
    .pipe(z.string().regex(/^\d{10,11}$/, message));
}

export const dateArgument = z
  .string()
  .regex(DATE_PATTERN, ARGUMENT_TEXTS.date)
  .refine((text) => !DATE_PATTERN.test(text) || isCalendarDate(text), ARGUMENT_TEXTS.noSuchDay);

export const pastDateArgument = dateArgument.refine(
  (text) => !DATE_PATTERN.test(text) || isNotAfterToday(text),
  ARGUMENT_TEXTS.afterToday,
);

export const timeArgument = z.string().regex(TIME_PATTERN, ARGUMENT_TEXTS.time);

const CURRENCY_CODES = new Set(CURRENCIES.map((row) => row.value));
export const currencyArgument = z
  .string()
  .regex(CURRENCY_PATTERN, ARGUMENT_TEXTS.currency)
  .transform((text) => text.toUpperCase())
  .refine((code) => !CURRENCY_PATTERN.test(code) || CURRENCY_CODES.has(code), ARGUMENT_TEXTS.unknownCurrency);

const UNIT_CODES = new Map(UNITS.map((row) => [foldTurkish(row.value), row.value]));
export const unitArgument = z
  .string()
  .max(TEXT_LIMITS.code)
  .transform((code) => UNIT_CODES.get(foldTurkish(code)) ?? code)
  .refine((code) => UNIT_CODES.has(foldTurkish(code)), ARGUMENT_TEXTS.unknownUnit);

export function hasTwoDecimals(x: number): boolean {
  return Math.abs(x * 100 - Math.round(x * 100)) < 0.000001;
}
