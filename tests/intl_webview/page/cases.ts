// Every behaviour of the web UI that rests on the engine's Intl data or its locale-aware case mapping,
// each with the value the product relies on. Node and WebKitGTK carry different ICU data and options, so
// these run inside the real WebKitGTK page: a pattern of the engine's own (en-CA written 12/27/2026, a
// grouping left out, a currency sign moved) would otherwise pass the unit tests and reach the user.
import { CalendarDate, describeCalendarDate, formatMoney, formatNumber, invoiceTypeLabel, foldTurkish } from "@korvane/ui";
import { foldShortcut } from "../../../packages/ui/src/menu-shortcuts.ts";
import { normalizeDatePhrase } from "../../../packages/ui/src/turkish-date.ts";
import { foldCommandText } from "../../../web/src/app/command-filter.ts";
import { plainNumberFormat } from "../../../web/src/form/fields.tsx";
import { sortInvoiceRows } from "../../../web/src/invoice/invoice-list.ts";
import { formatPlainNumber, formatRate, formatUnitPrice, parseRateNumber, parseTurkishNumber } from "../../../web/src/invoice/numbers.ts";
import { formatPdfAmount, upperCaseLabel } from "../../../web/src/invoice/pdf-texts.ts";
import { INVOICE_TYPES } from "../../../web/src/invoice/reference.ts";
import { lowerTurkish, turkishCollator, upperTurkish } from "../../../web/src/invoice/turkish.ts";
import { istanbulToday, pastDateArgument } from "../../../web/src/mcp/args.ts";
import { isSecretInputKey } from "../../../web/src/mcp/redact.ts";
import { currencySymbol } from "../../../web/src/screens/editor/currency.tsx";
import { discountDescription } from "../../../web/src/screens/editor/line-rules.ts";
import { periodLabel } from "../../../web/src/screens/invoices/period-picker.tsx";
import { zoomPercentText } from "../../../web/src/screens/invoices/zoom.ts";
import { formatClock, formatEntryTime, groupAgents } from "../../../web/src/screens/mcp/model.ts";
import type { AgentStatus } from "../../../web/src/screens/mcp/model.ts";
import type { InvoiceItem } from "../../../web/src/records/index.ts";

export interface IntlCase {
  name: string;
  actual: () => unknown;
  /** The value itself, or a pattern where the engines may differ harmlessly (a thin space beside a dash). */
  expected: unknown;
}

const pad = (n: number) => String(n).padStart(2, "0");
// Istanbul keeps UTC+3 all year: its calendar day by arithmetic alone, to hold the formatter's against.
const istanbulDayOf = (at: Date) => {
  const shifted = new Date(at.getTime() + 3 * 3_600_000);
  return { d: pad(shifted.getUTCDate()), m: pad(shifted.getUTCMonth() + 1), y: String(shifted.getUTCFullYear()) };
};
const now = new Date();
const today = istanbulDayOf(now);
const tomorrow = istanbulDayOf(new Date(now.getTime() + 86_400_000));
// The engine's own local time of an instant, written by hand as the MCP log shows it.
const localClock = (at: Date) => `${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`;
const ENTRY = new Date(Date.UTC(2026, 11, 27, 9, 5, 3));

const line = (over: Partial<InvoiceItem>): InvoiceItem => ({
  id: "l", name: "x", quantity: 1, unitPrice: 1000, VATRate: 20, unitType: "C62", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "", ...over,
});
const agent = (name: string): AgentStatus => ({ id: name, name, installed: true }) as AgentStatus;
const row = (belgeNumarasi: string, belgeTarihi = "05/01/2026") => ({ belgeNumarasi, belgeTarihi });

export const INTL_CASES: IntlCase[] = [
  // Dates: the agent tools' "not after today" and the screens' Turkish date texts.
  { name: "Istanbul's day just after midnight there", actual: () => istanbulToday(new Date(Date.UTC(2026, 11, 27, 21, 30))), expected: "20261228" },
  { name: "Istanbul's day just before midnight there", actual: () => istanbulToday(new Date(Date.UTC(2026, 11, 27, 20, 59))), expected: "20261227" },
  { name: "Istanbul's day now", actual: () => istanbulToday(now), expected: `${today.y}${today.m}${today.d}` },
  { name: "today's date for an agent", actual: () => pastDateArgument.safeParse(`${today.d}/${today.m}/${today.y}`).success, expected: true },
  { name: "tomorrow's date for an agent", actual: () => pastDateArgument.safeParse(`${tomorrow.d}/${tomorrow.m}/${tomorrow.y}`).success, expected: false },
  { name: "a calendar day in words", actual: () => describeCalendarDate(new CalendarDate(2025, 10, 15), true), expected: "15 Eki 2025, Çarşamba" },
  { name: "a calendar day in May", actual: () => describeCalendarDate(new CalendarDate(2026, 5, 1)), expected: "1 May 2026" },
  { name: "a period within one month", actual: () => periodLabel({ start: "03/02/2025", end: "17/02/2025" }, new Date(2026, 0, 15)), expected: /^3\s?–\s?17 Şubat 2025$/u },
  { name: "a period across years", actual: () => periodLabel({ start: "20/12/2024", end: "10/01/2025" }, new Date(2026, 0, 15)), expected: /^20 Aralık 2024\s–\s10 Ocak 2025$/u },
  { name: "an MCP log entry's time", actual: () => formatEntryTime(ENTRY.toISOString()), expected: new RegExp(`^${pad(ENTRY.getDate())}[./]${pad(ENTRY.getMonth() + 1)} ${localClock(ENTRY)}$`, "u") },
  { name: "the MCP clock", actual: () => formatClock(ENTRY.getTime()), expected: localClock(ENTRY) },
  { name: "a date phrase typed in capitals", actual: () => normalizeDatePhrase("  Geçen CUMARTESİ "), expected: "gecen cumartesi" },
  { name: "a date phrase with a dotless ı", actual: () => normalizeDatePhrase("SALI"), expected: "sali" },

  // Numbers: what the fields show must read back as the same number, and a rate is never grouped.
  { name: "a unit price", actual: () => formatUnitPrice(1234567.5), expected: "1.234.567,50" },
  { name: "a four-digit unit price", actual: () => formatUnitPrice(1250), expected: "1.250,00" },
  { name: "a unit price of eight decimals", actual: () => formatUnitPrice(0.12345678), expected: "0,12345678" },
  { name: "a unit price read back", actual: () => parseTurkishNumber(formatUnitPrice(1234567.89)), expected: 1234567.89 },
  { name: "a rate", actual: () => formatRate(36.125), expected: "36,1250" },
  { name: "a large rate, never grouped", actual: () => formatRate(1234.5), expected: "1234,5000" },
  { name: "a rate of six decimals", actual: () => formatRate(0.0123456), expected: "0,012346" },
  { name: "a rate read back", actual: () => parseRateNumber(formatRate(1234.56789)), expected: 1234.56789 },
  { name: "a plain number", actual: () => formatPlainNumber(1234.5), expected: "1234,5" },
  { name: "a plain number of two decimals", actual: () => plainNumberFormat(2)(1234.567), expected: "1234,57" },
  { name: "a count", actual: () => formatNumber(12345.6789), expected: "12.345,6789" },
  { name: "an amount", actual: () => formatMoney(1234.5), expected: "1.234,50" },
  { name: "an amount in lira", actual: () => formatMoney(1234.5, "TRY"), expected: "₺1.234,50" },
  { name: "an amount in dollars", actual: () => formatMoney(1234.5, "USD"), expected: "$1.234,50" },
  { name: "an amount in euros", actual: () => formatMoney(-1234.5, "EUR"), expected: "-€1.234,50" },
  { name: "the lira sign", actual: () => currencySymbol("TRY"), expected: "₺" },
  { name: "the dollar sign", actual: () => currencySymbol("USD"), expected: "$" },
  { name: "the euro sign", actual: () => currencySymbol("EUR"), expected: "€" },
  { name: "the pound sign", actual: () => currencySymbol("GBP"), expected: "£" },
  { name: "a currency without a sign", actual: () => currencySymbol("CHF"), expected: "CHF" },
  { name: "a discount's share", actual: () => discountDescription(line({ discountAmount: 125 }), "amount", String), expected: "= %12,5" },
  { name: "the zoom", actual: () => zoomPercentText(1.25), expected: "%125" },
  { name: "a PDF amount in Turkish", actual: () => formatPdfAmount("tr", 1234567.5), expected: "1.234.567,50" },
  { name: "a PDF amount in English", actual: () => formatPdfAmount("en", 1234567.5), expected: "1,234,567.50" },
  { name: "a PDF amount in both languages", actual: () => formatPdfAmount("both", 1234.5), expected: "1.234,50" },

  // Case mapping: Turkish i/ı/İ/I wherever a name is written, searched or compared.
  { name: "Turkish upper case", actual: () => upperTurkish("istanbul ılıca"), expected: "İSTANBUL ILICA" },
  { name: "Turkish lower case", actual: () => lowerTurkish("IĞDIR İZMİR"), expected: "ığdır izmir" },
  { name: "a PDF label in Turkish", actual: () => upperCaseLabel("tr", "birim fiyat"), expected: "BİRİM FİYAT" },
  { name: "a PDF label in English", actual: () => upperCaseLabel("en", "unit price"), expected: "UNIT PRICE" },
  { name: "a PDF label in both languages", actual: () => upperCaseLabel("both", "birim fiyat / unit price"), expected: "BİRİM FİYAT / UNIT PRICE" },
  { name: "an invoice type's label", actual: () => invoiceTypeLabel("ISTISNA", INVOICE_TYPES), expected: "İstisna" },
  { name: "the search form of a city", actual: () => foldTurkish("  IĞDIR "), expected: "igdir" },
  { name: "the search form of a district", actual: () => foldTurkish("ŞİŞLİ"), expected: "sisli" },
  { name: "the palette's form of a word", actual: () => foldCommandText("IŞIK Müşteriler"), expected: "isik musteriler" },
  { name: "a menu shortcut drops accents", actual: () => foldShortcut("Ö"), expected: "o" },
  { name: "a menu shortcut keeps ı and i apart", actual: () => [foldShortcut("I"), foldShortcut("İ")], expected: ["ı", "i"] },
  { name: "a secret argument in Turkish capitals", actual: () => isSecretInputKey("ŞİFRE_TOKEN"), expected: true },
  { name: "a secret argument in English capitals", actual: () => isSecretInputKey("API_KEY"), expected: true },
  { name: "an argument that is no secret", actual: () => isSecretInputKey("İSİM"), expected: false },

  // Collation: Turkish alphabetical order, C before Ç, I before İ, O before Ö.
  {
    name: "names in Turkish order",
    actual: () => ["Zeynep", "Çağla", "Cem", "İlker", "Ilgaz", "Ömer", "Oya", "Şule", "Sami", "Ahmet"].sort(turkishCollator.compare),
    expected: ["Ahmet", "Cem", "Çağla", "Ilgaz", "İlker", "Oya", "Ömer", "Sami", "Şule", "Zeynep"],
  },
  {
    name: "agents by name",
    actual: () => groupAgents([agent("Zed"), agent("Çizgi"), agent("Cursor"), agent("claude")]).installed.map((a) => a.name),
    expected: ["claude", "Cursor", "Çizgi", "Zed"],
  },
  {
    name: "invoices of one day, the higher number first",
    actual: () => sortInvoiceRows([row("GIB2026000000009"), row("GIB2026000000012"), row("GIB2026000000010", "06/01/2026")]).map((r) => r.belgeNumarasi),
    expected: ["GIB2026000000010", "GIB2026000000012", "GIB2026000000009"],
  },
];

/** The cases whose value differs from the one the product relies on, each as a line of text. */
export function intlMismatches(): string[] {
  const out: string[] = [];
  for (const { name, actual, expected } of INTL_CASES) {
    let value: unknown;
    try {
      value = actual();
    } catch (error) {
      value = `threw ${String(error)}`;
    }
    const fits = expected instanceof RegExp ? typeof value === "string" && expected.test(value) : JSON.stringify(value) === JSON.stringify(expected);
    if (!fits) out.push(`${name}: ${JSON.stringify(value)}, expected ${expected instanceof RegExp ? String(expected) : JSON.stringify(expected)}`);
  }
  return out;
}
