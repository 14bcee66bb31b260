import { describe, expect, it } from "vitest";
import type { PortalInvoiceRow } from "./commands";
import { writePortalDate } from "./dates";
import { allRowsFinal, createWeekCache, isSettledWeek, loadRowsByWeek, mondayWeeks } from "./week-cache";

function memoryStorage(): Storage {
  const map = new Map<string, string>();
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (k) => map.get(k) ?? null,
    key: (i) => [...map.keys()][i] ?? null,
    removeItem: (k) => void map.delete(k),
    setItem: (k, v) => void map.set(k, v),
  };
}

const day = (d: number, m: number, y: number) => new Date(y, m - 1, d);
const signed = (date: string, over: Partial<PortalInvoiceRow> = {}): PortalInvoiceRow => ({
  ettn: date,
  belgeTarihi: date,
  onayDurumu: "Onaylandı",
  ...over,
});

describe("weeks", () => {
  it("gives the Monday weeks of a range, newest first", () => {
    const weeks = mondayWeeks(day(10, 1, 2024), day(23, 1, 2024)).map((w) => [writePortalDate(w.start), writePortalDate(w.end)]);
    expect(weeks).toEqual([
      ["22/01/2024", "28/01/2024"],
      ["15/01/2024", "21/01/2024"],
      ["08/01/2024", "14/01/2024"],
    ]);
    expect(mondayWeeks(day(2, 1, 2024), day(1, 1, 2024))).toEqual([]);
  });

  it.each([
    ["all signed", [signed("01-01-2024")], true],
    ["an empty week", [], true],
    ["a draft", [signed("01-01-2024", { onayDurumu: "Onaylanmadı" })], false],
    ["a pending cancellation by the raw members", [signed("x", { iptalItiraz: "-99", iptalItirazDurumu: "0" })], false],
    ["a cancellation under way", [signed("x", { iptalItiraz: "0", iptalItirazDurumu: "İptal aşamasında" })], false],
    ["an accepted cancellation", [signed("x", { iptalItiraz: "0", iptalItirazDurumu: "1" })], true],
    ["no cancellation request", [signed("x", { iptalItiraz: "-99", iptalItirazDurumu: "" })], true],
  ])("a week with %s is final: %s", (_label, rows, final) => {
    expect(allRowsFinal(rows)).toBe(final);
  });

  it("counts a week as settled 30 days after its Sunday", () => {
    const week = { start: day(8, 1, 2024), end: day(14, 1, 2024) };
    expect(isSettledWeek(week, day(14, 2, 2024))).toBe(true);
    expect(isSettledWeek(week, day(13, 2, 2024))).toBe(false);
  });
});

describe("week cache", () => {
  it("forgets the week of a date and ignores unreadable dates and storage failures", () => {
    const storage = memoryStorage();
    const cache = createWeekCache("u", () => storage);
    cache.set(day(8, 1, 2024), [signed("09-01-2024")]);
    cache.forget("nonsense");
    expect(cache.get(day(8, 1, 2024))).toHaveLength(1);
    cache.forget("14-01-2024");
    expect(cache.get(day(8, 1, 2024))).toBeUndefined();
    storage.setItem("korvane-invoice-weeks:u", "{broken");
    expect(cache.get(day(8, 1, 2024))).toBeUndefined();
    const broken = createWeekCache("u", () => {
      throw new Error("no storage");
    });
    expect(() => broken.set(day(8, 1, 2024), [])).not.toThrow();
  });
});

describe("loading by week", () => {
  const today = day(20, 3, 2024); // a Wednesday

  function portal(rows: Record<string, PortalInvoiceRow[]>) {
    const asked: string[] = [];
    return {
      asked,
      fetchWeek: async (from: string, to: string) => {
        asked.push(`${from}-${to}`);
        return rows[from] ?? [];
      },
    };
  }

  it("fetches whole weeks, keeps rows in range and stores only settled final weeks", async () => {
    const storage = memoryStorage();
    const store = createWeekCache("u", () => storage);
    const { fetchWeek, asked } = portal({
      "08/01/2024": [signed("08-01-2024"), signed("10-01-2024")],
      "15/01/2024": [signed("16-01-2024", { onayDurumu: "Onaylanmadı" })],
      "22/01/2024": [signed("23/01/2024"), signed("24-01-2024"), signed("kötü tarih")],
    });
    const progress: unknown[] = [];
    const partial: number[] = [];
    const rows = await loadRowsByWeek({
      start: "10/01/2024",
      end: "23/01/2024",
      fetchWeek,
      store,
      today,
      onProgress: (p) => progress.push(p),
      onPartial: (r) => partial.push(r.length),
    });
    expect(rows.map((r) => r.belgeTarihi)).toEqual(["23/01/2024", "16-01-2024", "10-01-2024", "kötü tarih"]);
    expect(asked).toEqual(["22/01/2024-28/01/2024", "15/01/2024-21/01/2024", "08/01/2024-14/01/2024"]);
    expect(progress).toEqual([{ done: 0, total: 3 }, { done: 1, total: 3 }, { done: 2, total: 3 }, { done: 3, total: 3 }]);
    expect(partial).toEqual([2, 3, 4]);
    expect(Object.keys(JSON.parse(storage.getItem("korvane-invoice-weeks:u")!))).toEqual(["22/01/2024", "08/01/2024"]);

    asked.length = 0;
    await loadRowsByWeek({ start: "10/01/2024", end: "23/01/2024", fetchWeek, store, today });
    expect(asked).toEqual(["15/01/2024-21/01/2024"]);
  });

  it("fetches the current week up to today, never stores it, and skips weeks after today", async () => {
    const storage = memoryStorage();
    const { fetchWeek, asked } = portal({});
    await loadRowsByWeek({ start: "18/03/2024", end: "31/03/2024", fetchWeek, store: createWeekCache("u", () => storage), today });
    expect(asked).toEqual(["18/03/2024-20/03/2024"]);
    expect(storage.getItem("korvane-invoice-weeks:u")).toBeNull();
  });

  it("fetches an unreadable range in one call without progress", async () => {
    const { fetchWeek, asked } = portal({});
    const progress: unknown[] = [];
    await loadRowsByWeek({ start: "1.1.2024", end: "10/01/2024", fetchWeek, today, onProgress: (p) => progress.push(p) });
    expect([asked, progress]).toEqual([["1.1.2024-10/01/2024"], []]);
  });
});
