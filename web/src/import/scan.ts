// Reading a company's signed invoices of a past period from the portal, paced to stay below its
// rate limit, keeping everything fetched so that a retry goes on where a failure happened.
import { fromPortalDetail as convertPortalDetail, type PortalInvoice } from "../invoice/invoice-shapes";
import { splitDateRange, type PortalInvoiceRow } from "../portal/commands";
import { portalDateOf, writePortalDate } from "../portal/dates";
import { GibError } from "../portal/errors";
import { isSignedRow } from "../portal/rows";

export const IMPORT_PERIODS = [
  { value: "3-ay", label: "3 ay", months: 3 },
  { value: "6-ay", label: "6 ay", months: 6 },
  { value: "1-yil", label: "1 yıl", months: 12 },
  { value: "2-yil", label: "2 yıl", months: 24 },
] as const;

export type ImportPeriod = (typeof IMPORT_PERIODS)[number]["value"];
export const DEFAULT_IMPORT_PERIOD: ImportPeriod = "1-yil";

export const IMPORT_PACE = { burst: 50, burstPauseMs: 5000, gapMs: 400, jitterMs: 100 };
export type ImportPace = typeof IMPORT_PACE;
export const RATE_LIMIT_RETRY_DELAYS = [30_000, 60_000, 120_000] as const;

export interface DateRange {
  start: string;
  end: string;
}

export interface ImportAccountApi {
  list(range: DateRange, signal: AbortSignal): Promise<PortalInvoiceRow[]>;
  detail(ettn: string, signal: AbortSignal): Promise<unknown>;
}

export interface ImportCheckpoint {
  lists: Map<string, PortalInvoiceRow[]>;
  details: Map<string, unknown>;
}

export interface ImportProgress {
  done: number;
  total: number;
  phase: "weeks" | "details";
  wait?: { attempt: number; seconds: number };
}

export interface ScannedInvoice<Detail = PortalInvoice> {
  date: string;
  detail: Detail;
  ettn: string;
}

export interface ScanOptions<Detail = PortalInvoice> {
  checkpoint?: ImportCheckpoint;
  onProgress?: (progress: ImportProgress) => void;
  pace?: ImportPace;
  random?: () => number;
  signal: AbortSignal;
  /** The conversion of a portal detail; the invoice conversions' own when absent. */
  fromPortalDetail?: (detail: unknown) => Detail;
}

export function importPeriodRange(period: string, today: Date): DateRange {
  const months = IMPORT_PERIODS.find((p) => p.value === period)?.months ?? 12;
  const targetMonth = today.getMonth() - months;
  const lastDay = new Date(today.getFullYear(), targetMonth + 1, 0).getDate();
  const back = new Date(today.getFullYear(), targetMonth, Math.min(today.getDate(), lastDay));
  const start = new Date(back.getFullYear(), back.getMonth(), back.getDate() + 1);
  return { start: writePortalDate(start), end: writePortalDate(today) };
}

export function importWeekRanges(range: DateRange): DateRange[] {
  return splitDateRange(range.start, range.end).map((c) => ({ start: c.startDate, end: c.endDate }));
}

export function createImportCheckpoint(): ImportCheckpoint {
  return { lists: new Map(), details: new Map() };
}

function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(signal.reason);
    const onAbort = () => {
      clearTimeout(timer);
      reject(signal.reason);
    };
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    signal.addEventListener("abort", onAbort, { once: true });
  });
}

const isCode = (error: unknown, code: string) => error instanceof GibError && error.code === code;

export async function scanSignedInvoices<Detail = PortalInvoice>(
  api: ImportAccountApi,
  weeks: readonly DateRange[],
  options: ScanOptions<Detail>,
): Promise<ScannedInvoice<Detail>[]> {
  const { signal, onProgress } = options;
  const fromPortalDetail = options.fromPortalDetail ?? (convertPortalDetail as unknown as (detail: unknown) => Detail);
  const checkpoint = options.checkpoint ?? createImportCheckpoint();
  const pace = options.pace ?? IMPORT_PACE;
  const random = options.random ?? Math.random;
  let attempts = 0;
  let progress: ImportProgress = { done: 0, total: weeks.length, phase: "weeks" };
  const report = (next: ImportProgress) => {
    progress = next;
    onProgress?.(next);
  };

  async function paced<T>(call: () => Promise<T>): Promise<T> {
    for (let retry = 0; ; retry++) {
      if (attempts > 0 && retry === 0) {
        const wait =
          attempts % pace.burst === 0
            ? pace.burstPauseMs
            : Math.round(pace.gapMs + (2 * random() - 1) * pace.jitterMs);
        await pause(wait, signal);
      }
      attempts += 1;
      try {
        try {
          return await call();
        } catch (error) {
          if (!isCode(error, "session-expired")) throw error;
          return await call();
        }
      } catch (error) {
        const delay = RATE_LIMIT_RETRY_DELAYS[retry];
        if (!isCode(error, "rate-limit") || signal.aborted || delay === undefined) throw error;
        const plain = { ...progress };
        delete plain.wait;
        report({ ...plain, wait: { attempt: retry + 1, seconds: delay / 1000 } });
        await pause(delay, signal);
        report(plain);
      }
    }
  }

  report({ done: 0, total: weeks.length, phase: "weeks" });
  const kept = new Map<string, PortalInvoiceRow>();
  for (const [index, week] of weeks.entries()) {
    if (signal.aborted) throw signal.reason;
    const key = `${week.start}-${week.end}`;
    let rows = checkpoint.lists.get(key);
    if (!rows) {
      rows = await paced(() => api.list(week, signal));
      checkpoint.lists.set(key, rows);
    }
    for (const row of rows) {
      if (typeof row.ettn !== "string" || row.ettn === "" || !isSignedRow(row)) continue;
      // The first place of an ETTN, the data of its last row.
      kept.set(row.ettn, row);
    }
    report({ done: index + 1, total: weeks.length, phase: "weeks" });
  }

  const signed = [...kept.values()];
  report({ done: 0, total: signed.length, phase: "details" });
  const scanned: ScannedInvoice<Detail>[] = [];
  for (const [index, row] of signed.entries()) {
    if (signal.aborted) throw signal.reason;
    const ettn = row.ettn as string;
    let detail = checkpoint.details.get(ettn);
    if (!checkpoint.details.has(ettn)) {
      detail = await paced(() => api.detail(ettn, signal));
      checkpoint.details.set(ettn, detail);
    }
    const day = portalDateOf(row.belgeTarihi);
    scanned.push({ date: day ? writePortalDate(day) : "", detail: fromPortalDetail(detail), ettn });
    report({ done: index + 1, total: signed.length, phase: "details" });
  }
  return scanned;
}
