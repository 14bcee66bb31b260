// Finished weeks of the invoice list, kept per portal user in local storage so that a past week is
// asked of the portal once. A week is stored only when nothing in it can still change.
import { addDays, portalDateOf, startOfDay, writePortalDate } from "./dates";
import type { PortalInvoiceRow } from "./commands";
import { cancellationState, sortInvoiceRows } from "./rows";

export const WEEK_CACHE_PREFIX = "korvane-invoice-weeks:";
const DAY_MS = 86_400_000;

export interface Week {
  start: Date;
  end: Date;
}

export interface WeekCache {
  get(monday: Date): PortalInvoiceRow[] | undefined;
  set(monday: Date, rows: PortalInvoiceRow[]): void;
  forget(date: string): void;
  clear(): void;
}

function mondayOf(date: Date): Date {
  const day = startOfDay(date);
  return addDays(day, -((day.getDay() + 6) % 7));
}

export function createWeekCache(userCode: string, storage: () => Storage | undefined = () => globalThis.localStorage): WeekCache {
  const key = WEEK_CACHE_PREFIX + userCode;
  const read = (): Record<string, PortalInvoiceRow[]> => {
    try {
      const text = storage()?.getItem(key);
      const parsed: unknown = text ? JSON.parse(text) : {};
      return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed)
        ? (parsed as Record<string, PortalInvoiceRow[]>)
        : {};
    } catch {
      return {};
    }
  };
  const write = (weeks: Record<string, PortalInvoiceRow[]>) => {
    try {
      storage()?.setItem(key, JSON.stringify(weeks));
    } catch {
      // a full or missing storage only means the week is fetched again
    }
  };
  return {
    get(monday) {
      const rows = read()[writePortalDate(monday)];
      return Array.isArray(rows) ? rows : undefined;
    },
    set(monday, rows) {
      const weeks = read();
      weeks[writePortalDate(monday)] = rows;
      write(weeks);
    },
    forget(date) {
      const day = portalDateOf(date);
      if (!day) return;
      const weeks = read();
      const weekKey = writePortalDate(mondayOf(day));
      if (!(weekKey in weeks)) return;
      delete weeks[weekKey];
      write(weeks);
    },
    clear() {
      try {
        storage()?.removeItem(key);
      } catch {
        // nothing stored is as good as nothing cleared
      }
    },
  };
}

/** Monday-to-Sunday weeks that touch the range, newest first. */
export function mondayWeeks(start: Date, end: Date): Week[] {
  const from = startOfDay(start);
  const to = startOfDay(end);
  const weeks: Week[] = [];
  if (from > to) return weeks;
  for (let monday = mondayOf(to); addDays(monday, 6) >= from; monday = addDays(monday, -7)) {
    weeks.push({ start: monday, end: addDays(monday, 6) });
  }
  return weeks;
}

export function isSettledWeek(week: Week, today: Date): boolean {
  return startOfDay(week.end).getTime() < startOfDay(today).getTime() - 30 * DAY_MS;
}

// A week with a draft or a cancellation still under way can change on the portal; storing it for
// good would show a stale state for ever.
export function allRowsFinal(rows: readonly PortalInvoiceRow[]): boolean {
  return rows.every((row) => {
    if (row.onayDurumu === "Onaylanmadı") return false;
    if (cancellationState(row) === "pending") return false;
    return !("iptalItiraz" in row) || row.iptalItirazDurumu !== "0";
  });
}

export interface LoadRowsByWeekOptions {
  start: string;
  end: string;
  fetchWeek: (from: string, to: string) => Promise<PortalInvoiceRow[]>;
  onPartial?: (rows: PortalInvoiceRow[]) => void;
  onProgress?: (progress: { done: number; total: number }) => void;
  store?: Pick<WeekCache, "get" | "set">;
  today: Date;
}

export async function loadRowsByWeek(options: LoadRowsByWeekOptions): Promise<PortalInvoiceRow[]> {
  const { fetchWeek, onPartial, onProgress, store, today } = options;
  const start = portalDateOf(options.start);
  const end = portalDateOf(options.end);
  if (!start || !end) return sortInvoiceRows(await fetchWeek(options.start, options.end));
  const inRange = (row: PortalInvoiceRow) => {
    const day = portalDateOf(row.belgeTarihi);
    return !day || (day >= start && day <= end);
  };
  const weeks = mondayWeeks(start, end);
  const total = weeks.length;
  onProgress?.({ done: 0, total });
  const result: PortalInvoiceRow[] = [];
  const todayStart = startOfDay(today);
  for (const [index, week] of weeks.entries()) {
    let rows = store?.get(week.start);
    if (!rows) {
      const fetchEnd = week.end < todayStart ? week.end : todayStart;
      if (week.start > fetchEnd) {
        rows = [];
      } else {
        rows = await fetchWeek(writePortalDate(week.start), writePortalDate(fetchEnd));
        if (isSettledWeek(week, today) && allRowsFinal(rows)) store?.set(week.start, rows);
      }
    }
    result.push(...rows.filter(inRange));
    onPartial?.(sortInvoiceRows(result));
    onProgress?.({ done: index + 1, total });
  }
  return sortInvoiceRows(result);
}
