// The rules behind every list of portal invoices: preset periods, last month's invoice, row status and order.
import type { InvoiceDateRange } from "../records/index.ts";
import { formatPortalDate, localDay, parsePortalDate } from "./dates.ts";
import { lowerTurkish } from "./turkish.ts";

export type PeriodPresetValue = "bu-ay" | "gecen-ay" | "son-3-ay" | "son-6-ay" | "bu-yil" | "gecen-yil";

export interface PeriodPreset {
  label: string;
  shortcut: string;
  value: PeriodPresetValue;
}

/** Three rows of two, as the period menu shows them. */
export const PERIOD_PRESETS: readonly (readonly PeriodPreset[])[] = [
  [
    { label: "Bu ay", shortcut: "A", value: "bu-ay" },
    { label: "Geçen ay", shortcut: "G", value: "gecen-ay" },
  ],
  [
    { label: "Son 3 ay", shortcut: "3", value: "son-3-ay" },
    { label: "Son 6 ay", shortcut: "6", value: "son-6-ay" },
  ],
  [
    { label: "Bu yıl", shortcut: "Y", value: "bu-yil" },
    { label: "Geçen yıl", shortcut: "E", value: "gecen-yil" },
  ],
];

export const PERIOD_PRESET_LIST: readonly PeriodPreset[] = PERIOD_PRESETS.flat();

/** The fields of a portal invoice row that the list rules read. */
export interface InvoiceRowFields {
  ettn?: unknown;
  belgeNumarasi?: unknown;
  belgeTarihi?: unknown;
  onayDurumu?: unknown;
  iptalItiraz?: unknown;
  iptalItirazDurumu?: unknown;
}

export type StatusFilterValue = "tumu" | "onaylanmadi" | "onaylandi" | "iptal" | "silindi";

export interface StatusFilter {
  label: string;
  value: StatusFilterValue;
}

export const STATUS_FILTERS: readonly StatusFilter[] = [
  { label: "Tümü", value: "tumu" },
  { label: "Taslak", value: "onaylanmadi" },
  { label: "Onaylı", value: "onaylandi" },
  { label: "İptal edildi", value: "iptal" },
  { label: "Silindi", value: "silindi" },
];

export type BadgeVariant = "outline" | "destructive" | "secondary" | "ghost";

export interface InvoiceStatus {
  filter: StatusFilterValue | undefined;
  label: string;
  variant: BadgeVariant;
  hint?: string;
}

const DELETED = "Silinmiş";

function monthsBack(today: Date, months: number): Date {
  const target = localDay(today.getFullYear(), today.getMonth() - months, 1);
  const lastDay = localDay(target.getFullYear(), target.getMonth() + 1, 0).getDate();
  return localDay(target.getFullYear(), target.getMonth(), Math.min(today.getDate(), lastDay));
}

function range(start: Date, end: Date): InvoiceDateRange {
  return { start: formatPortalDate(start), end: formatPortalDate(end) };
}

export function periodRange(preset: PeriodPresetValue, today: Date): InvoiceDateRange {
  const year = today.getFullYear();
  const month = today.getMonth();
  const day = localDay(year, month, today.getDate());
  switch (preset) {
    case "bu-ay":
      return range(localDay(year, month, 1), day);
    case "gecen-ay":
      return lastMonthRange(today);
    case "son-3-ay":
    case "son-6-ay": {
      const from = monthsBack(day, preset === "son-3-ay" ? 3 : 6);
      return range(localDay(from.getFullYear(), from.getMonth(), from.getDate() + 1), day);
    }
    case "bu-yil":
      return range(localDay(year, 0, 1), day);
    case "gecen-yil":
      return range(localDay(year - 1, 0, 1), localDay(year - 1, 11, 31));
  }
}

export function matchPeriodPreset(current: InvoiceDateRange, today: Date): PeriodPresetValue | undefined {
  return PERIOD_PRESET_LIST.find((preset) => {
    const candidate = periodRange(preset.value, today);
    return candidate.start === current.start && candidate.end === current.end;
  })?.value;
}

/** Widens the range so that it shows the given day (after an invoice is created). */
export function extendRangeToDate(current: InvoiceDateRange, dateText: string): InvoiceDateRange {
  const date = parsePortalDate(dateText);
  if (!date) return current;
  const start = parsePortalDate(current.start);
  const end = parsePortalDate(current.end);
  return {
    start: start && start.getTime() <= date.getTime() ? current.start : dateText,
    end: end && end.getTime() >= date.getTime() ? current.end : dateText,
  };
}

export function lastMonthRange(today: Date): InvoiceDateRange {
  const year = today.getFullYear();
  const month = today.getMonth();
  return range(localDay(year, month - 1, 1), localDay(year, month, 0));
}

/** A row value as text: numbers and texts trimmed, anything else empty. */
export function rowText(value: unknown): string {
  if (typeof value === "number") return String(value).trim();
  if (typeof value === "string") return value.trim();
  return "";
}

export async function findLastMonthInvoice<Row extends InvoiceRowFields>(
  readRows: (range: InvoiceDateRange) => Promise<readonly Row[]>,
  today: Date,
): Promise<Row | undefined> {
  const wanted = lastMonthRange(today);
  const first = parsePortalDate(wanted.start);
  const rows = await readRows(wanted);
  let best: { row: Row; time: number; number: string } | undefined;
  for (const row of rows) {
    if (rowText(row.ettn) === "" || rowText(row.onayDurumu) === DELETED) continue;
    const date = parsePortalDate(rowText(row.belgeTarihi));
    if (!date || !first || date.getFullYear() !== first.getFullYear() || date.getMonth() !== first.getMonth()) continue;
    const number = rowText(row.belgeNumarasi);
    const time = date.getTime();
    if (!best || time > best.time || (time === best.time && number > best.number)) best = { row, time, number };
  }
  return best?.row;
}

export type CancellationState = "accepted" | "pending";

export function cancellationState(row: InvoiceRowFields): CancellationState | undefined {
  const objection = rowText(row.iptalItiraz);
  if (objection !== "" && objection !== "0") return undefined;
  const state = lowerTurkish(rowText(row.iptalItirazDurumu));
  if (state === "1" || state.includes("kabul")) return "accepted";
  if (state === "0" || state.includes("aşama")) return "pending";
  return undefined;
}

export function invoiceStatus(row: InvoiceRowFields): InvoiceStatus {
  const approval = rowText(row.onayDurumu);
  switch (approval) {
    case "Onaylanmadı":
      return { filter: "onaylanmadi", label: "Taslak", variant: "outline" };
    case "Onaylandı": {
      const cancellation = cancellationState(row);
      if (cancellation === "accepted") return { filter: "iptal", label: "İptal edildi", variant: "destructive" };
      if (cancellation === "pending") {
        return { filter: "onaylandi", label: "Onaylı", variant: "secondary", hint: "İptal aşamasında" };
      }
      return { filter: "onaylandi", label: "Onaylı", variant: "secondary" };
    }
    case DELETED:
      return { filter: "silindi", label: "Silindi", variant: "ghost" };
    default:
      return { filter: undefined, label: approval === "" ? "Bilinmiyor" : approval, variant: "outline" };
  }
}

export function statusText(status: InvoiceStatus): string {
  return status.hint ? `${status.label} (${lowerTurkish(status.hint)})` : status.label;
}

export function matchesStatusFilter(row: InvoiceRowFields, filter: StatusFilterValue): boolean {
  return filter === "tumu" || invoiceStatus(row).filter === filter;
}

const numberCollator = new Intl.Collator("tr-TR");

/** Latest date first; on one date the higher number first; rows still equal keep their order. */
export function sortInvoiceRows<Row extends InvoiceRowFields>(rows: readonly Row[]): Row[] {
  const time = (row: Row) => parsePortalDate(rowText(row.belgeTarihi))?.getTime() ?? 0;
  return [...rows].sort(
    (a, b) => time(b) - time(a) || numberCollator.compare(rowText(b.belgeNumarasi), rowText(a.belgeNumarasi)),
  );
}

export function recentInvoiceRows<Row extends InvoiceRowFields>(rows: readonly Row[], count: number): Row[] {
  const byEttn = new Map<string, Row>();
  for (const row of rows) {
    const ettn = rowText(row.ettn);
    if (ettn === "" || rowText(row.onayDurumu) === DELETED) continue;
    // A later row for the same ETTN replaces the earlier one but keeps its place.
    byEttn.set(ettn, row);
  }
  return sortInvoiceRows([...byEttn.values()]).slice(0, Math.max(0, count));
}
