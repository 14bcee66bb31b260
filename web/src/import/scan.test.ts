import { afterEach, describe, expect, it, vi } from "vitest";
import type { PortalInvoiceRow } from "../portal/commands";
import { GibError } from "../portal/errors";
import {
  createImportCheckpoint,
  importPeriodRange,
  importWeekRanges,
  scanSignedInvoices,
  type ImportAccountApi,
  type ImportProgress,
} from "./scan";

afterEach(() => vi.useRealTimers());

describe("periods and weeks", () => {
  it.each([
    ["1-yil", new Date(2025, 5, 15), "16/06/2024", "15/06/2025", 53],
    ["2-yil", new Date(2025, 5, 15), "16/06/2023", "15/06/2025", 105],
    ["3-ay", new Date(2025, 4, 31), "01/03/2025", "31/05/2025", 14],
    ["nonsense", new Date(2025, 5, 15), "16/06/2024", "15/06/2025", 53],
  ])("%s on %s", (period, today, start, end, weeks) => {
    const range = importPeriodRange(period, today);
    expect(range).toEqual({ start, end });
    const ranges = importWeekRanges(range);
    expect(ranges).toHaveLength(weeks);
    expect(ranges.at(-1)!.end).toBe(end);
  });
});

const signed = (ettn: string, over: Partial<PortalInvoiceRow> = {}): PortalInvoiceRow => ({
  ettn,
  belgeTarihi: "03-06-2024",
  onayDurumu: "Onaylandı",
  ...over,
});

/** A portal whose calls are timed by the fake clock. */
function timedApi(lists: PortalInvoiceRow[][], detailFailures: unknown[] = []) {
  const calls: [string, number][] = [];
  const start = Date.now();
  const api: ImportAccountApi = {
    list: async (range) => {
      calls.push([`list ${range.start}`, Date.now() - start]);
      return lists.shift() ?? [];
    },
    detail: async (ettn) => {
      calls.push([`detail ${ettn}`, Date.now() - start]);
      const failure = detailFailures.shift();
      if (failure) throw failure;
      return { ettn };
    },
  };
  return { api, calls };
}

const weeks = (n: number) => Array.from({ length: n }, (_, i) => ({ start: `w${i}`, end: `w${i}e` }));
const options = (signal: AbortSignal, extra = {}) => ({ signal, fromPortalDetail: (d: unknown) => d, random: () => 1, ...extra });

describe("paced scan", () => {
  it("pauses 5 s after every 50 attempts and 300 to 500 ms between the others", async () => {
    vi.useFakeTimers();
    const { api, calls } = timedApi([]);
    const scan = scanSignedInvoices(api, weeks(52), options(new AbortController().signal, { random: () => 0 }));
    await vi.runAllTimersAsync();
    await scan;
    const gaps = calls.map(([, at], i) => at - (calls[i - 1]?.[1] ?? 0));
    expect(gaps[0]).toBe(0);
    expect(gaps.slice(1, 50).every((gap) => gap === 300)).toBe(true);
    expect(gaps[50]).toBe(5000);
    expect(gaps[51]).toBe(300);
  });

  it("keeps signed rows once, skips drafts and cancelled ones, and reports the phases", async () => {
    vi.useFakeTimers();
    const { api, calls } = timedApi([
      [signed("a"), signed("d", { onayDurumu: "Onaylanmadı" }), signed("c", { iptalItiraz: "0", iptalItirazDurumu: "1" })],
      [signed("b", { belgeTarihi: "" }), signed("a", { belgeTarihi: "04/06/2024" }), signed("p", { iptalItiraz: "0", iptalItirazDurumu: "0" })],
    ]);
    const progress: ImportProgress[] = [];
    const scan = scanSignedInvoices(api, weeks(2), options(new AbortController().signal, { onProgress: (p: ImportProgress) => progress.push(p) }));
    await vi.runAllTimersAsync();
    const scanned = await scan;
    expect(scanned.map((s) => [s.ettn, s.date])).toEqual([["a", "04/06/2024"], ["b", ""], ["p", "03/06/2024"]]);
    expect(calls.filter(([c]) => c.startsWith("detail")).map(([c]) => c)).toEqual(["detail a", "detail b", "detail p"]);
    expect(progress.map((p) => `${p.phase} ${p.done}/${p.total}`)).toEqual([
      "weeks 0/2", "weeks 1/2", "weeks 2/2", "details 0/3", "details 1/3", "details 2/3", "details 3/3",
    ]);
  });

  it("waits out three rate limits and fails on the fourth", async () => {
    vi.useFakeTimers();
    const limit = () => new GibError("rate-limit", "yoğun");
    const { api } = timedApi([[signed("a")]], [limit(), limit(), limit()]);
    const waits: unknown[] = [];
    const scan = scanSignedInvoices(api, weeks(1), options(new AbortController().signal, {
      onProgress: (p: ImportProgress) => p.wait && waits.push(p.wait),
    }));
    await vi.runAllTimersAsync();
    expect(await scan).toHaveLength(1);
    expect(waits).toEqual([{ attempt: 1, seconds: 30 }, { attempt: 2, seconds: 60 }, { attempt: 3, seconds: 120 }]);

    const failing = timedApi([[signed("a")]], [limit(), limit(), limit(), limit()]);
    const last = scanSignedInvoices(failing.api, weeks(1), options(new AbortController().signal)).catch((e: unknown) => e);
    await vi.runAllTimersAsync();
    expect(await last).toMatchObject({ code: "rate-limit" });
  });

  it("ends at once when aborted during a rate-limit wait", async () => {
    vi.useFakeTimers();
    const limit = () => new GibError("rate-limit", "yoğun");
    const { api } = timedApi([[signed("a")]], [limit(), limit(), limit()]);
    const controller = new AbortController();
    const scan = scanSignedInvoices(api, weeks(1), options(controller.signal, {
      onProgress: (p: ImportProgress) => p.wait?.attempt === 3 && controller.abort(new Error("stop")),
    })).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(100_000);
    expect(await scan).toEqual(new Error("stop"));
  });

  it("retries a session-expired call once at once, and resumes from a checkpoint", async () => {
    vi.useFakeTimers();
    const expired = () => new GibError("session-expired", "x");
    const { api, calls } = timedApi([[signed("a"), signed("b")]], [expired(), undefined, new GibError("unknown", "boom")]);
    const checkpoint = createImportCheckpoint();
    const first = scanSignedInvoices(api, weeks(1), options(new AbortController().signal, { checkpoint })).catch((e: unknown) => e);
    await vi.runAllTimersAsync();
    expect(await first).toMatchObject({ code: "unknown" });
    expect(calls.map(([c]) => c)).toEqual(["list w0", "detail a", "detail a", "detail b"]);
    calls.length = 0;
    const second = scanSignedInvoices(api, weeks(1), options(new AbortController().signal, { checkpoint }));
    await vi.runAllTimersAsync();
    expect((await second).map((s) => s.ettn)).toEqual(["a", "b"]);
    expect(calls).toEqual([["detail b", expect.any(Number)]]);
  });
});
