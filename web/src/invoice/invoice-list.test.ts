import { describe, expect, it } from "vitest";
import { localDay } from "./dates.ts";
import {
  extendRangeToDate,
  findLastMonthInvoice,
  invoiceStatus,
  lastMonthRange,
  matchesStatusFilter,
  matchPeriodPreset,
  PERIOD_PRESET_LIST,
  periodRange,
  recentInvoiceRows,
  sortInvoiceRows,
  statusText,
  type InvoiceRowFields,
  type PeriodPresetValue,
} from "./invoice-list.ts";

const may31 = localDay(2026, 4, 31);
const jan15 = localDay(2026, 0, 15);

describe("periods", () => {
  it.each([
    [may31, "bu-ay", "01/05/2026", "31/05/2026"],
    [may31, "gecen-ay", "01/04/2026", "30/04/2026"],
    [may31, "son-3-ay", "01/03/2026", "31/05/2026"],
    [may31, "son-6-ay", "01/12/2025", "31/05/2026"],
    [may31, "bu-yil", "01/01/2026", "31/05/2026"],
    [may31, "gecen-yil", "01/01/2025", "31/12/2025"],
    [jan15, "gecen-ay", "01/12/2025", "31/12/2025"],
    [jan15, "son-3-ay", "16/10/2025", "15/01/2026"],
    [localDay(2024, 4, 31), "son-3-ay", "01/03/2024", "31/05/2024"],
    [localDay(2026, 2, 1), "gecen-ay", "01/02/2026", "28/02/2026"],
  ] as [Date, PeriodPresetValue, string, string][])("%s %s is %s to %s", (today, preset, start, end) => {
    expect(periodRange(preset, today)).toEqual({ start, end });
  });

  it("matches the first preset with the same range", () => {
    expect(PERIOD_PRESET_LIST.map((p) => p.value)).toEqual(["bu-ay", "gecen-ay", "son-3-ay", "son-6-ay", "bu-yil", "gecen-yil"]);
    expect(matchPeriodPreset({ start: "01/01/2026", end: "15/01/2026" }, jan15)).toBe("bu-ay");
    expect(matchPeriodPreset({ start: "01/01/2025", end: "31/12/2025" }, jan15)).toBe("gecen-yil");
    expect(matchPeriodPreset({ start: "02/01/2026", end: "15/01/2026" }, jan15)).toBeUndefined();
  });

  it.each([
    ["a later date", "03/06/2026", { start: "01/05/2026", end: "03/06/2026" }],
    ["an earlier date", "3/4/2026", { start: "3/4/2026", end: "31/05/2026" }],
    ["a date inside", "10/05/2026", { start: "01/05/2026", end: "31/05/2026" }],
    ["not a date", "yarın", { start: "01/05/2026", end: "31/05/2026" }],
  ])("widens to %s", (_name, date, expected) => {
    expect(extendRangeToDate({ start: "01/05/2026", end: "31/05/2026" }, date)).toEqual(expected);
  });

  it("gives a range whose start does not parse the date as its start", () => {
    expect(extendRangeToDate({ start: "", end: "31/05/2026" }, "10/05/2026")).toEqual({ start: "10/05/2026", end: "31/05/2026" });
  });
});

describe("last month's invoice", () => {
  const row = (over: InvoiceRowFields): InvoiceRowFields => ({ ettn: "e", onayDurumu: "Onaylandı", ...over });

  it("takes the latest, then the highest number, ignoring deleted and other months", async () => {
    const rows = [
      row({ ettn: "a", belgeTarihi: "20/04/2026", belgeNumarasi: "GIB2026000000002" }),
      row({ ettn: "b", belgeTarihi: "20-04-2026", belgeNumarasi: "GIB2026000000003" }),
      row({ ettn: "c", belgeTarihi: "29/04/2026", onayDurumu: "Silinmiş" }),
      row({ ettn: "d", belgeTarihi: "02/05/2026" }),
      row({ ettn: "", belgeTarihi: "28/04/2026" }),
      row({ ettn: "f", belgeTarihi: "10/04/2026" }),
    ];
    let asked: unknown;
    const found = await findLastMonthInvoice(async (range) => {
      asked = range;
      return rows;
    }, may31);
    expect(asked).toEqual(lastMonthRange(may31));
    expect(found?.ettn).toBe("b");
  });

  it("finds nothing when no row qualifies", async () => {
    expect(await findLastMonthInvoice(async () => [row({ belgeTarihi: "x" })], may31)).toBeUndefined();
  });
});

describe("status", () => {
  it.each([
    [{ onayDurumu: "Onaylanmadı" }, "onaylanmadi", "Taslak", "outline"],
    [{ onayDurumu: "Onaylandı", iptalItiraz: "0", iptalItirazDurumu: "1" }, "iptal", "İptal edildi", "destructive"],
    [{ onayDurumu: "Onaylandı", iptalItiraz: 0, iptalItirazDurumu: "Kabul edildi" }, "iptal", "İptal edildi", "destructive"],
    [{ onayDurumu: "Onaylandı", iptalItiraz: "0", iptalItirazDurumu: "İptal aşamasında" }, "onaylandi", "Onaylı (iptal aşamasında)", "secondary"],
    [{ onayDurumu: "Onaylandı", iptalItiraz: "1", iptalItirazDurumu: "1" }, "onaylandi", "Onaylı", "secondary"],
    [{ onayDurumu: " Onaylandı " }, "onaylandi", "Onaylı", "secondary"],
    [{ onayDurumu: "Silinmiş" }, "silindi", "Silindi", "ghost"],
    [{ onayDurumu: "Beklemede" }, undefined, "Beklemede", "outline"],
    [{}, undefined, "Bilinmiyor", "outline"],
  ])("%j shows %s %s", (row, filter, text, variant) => {
    const status = invoiceStatus(row);
    expect(status.filter).toBe(filter);
    expect(statusText(status)).toBe(text);
    expect(status.variant).toBe(variant);
  });

  it("matches filters, an unlisted status only all", () => {
    const odd = { onayDurumu: "Beklemede" };
    expect(matchesStatusFilter(odd, "tumu")).toBe(true);
    expect(["onaylanmadi", "onaylandi", "iptal", "silindi"].some((f) => matchesStatusFilter(odd, f as never))).toBe(false);
    expect(matchesStatusFilter({ onayDurumu: "Onaylandı", iptalItiraz: "0", iptalItirazDurumu: "1" }, "iptal")).toBe(true);
  });
});

describe("order", () => {
  it("sorts the latest first, then by number, unreadable dates last", () => {
    const rows = [
      { ettn: "x", belgeTarihi: "?" },
      { ettn: "a", belgeTarihi: "05/01/2026", belgeNumarasi: "GIB2026000000009" },
      { ettn: "b", belgeTarihi: "05/01/2026", belgeNumarasi: "GIB2026000000010" },
      { ettn: "c", belgeTarihi: "06/01/2026" },
    ];
    expect(sortInvoiceRows(rows).map((r) => r.ettn)).toEqual(["c", "b", "a", "x"]);
  });

  it("keeps recent rows unique and never deleted", () => {
    const rows = [
      { ettn: "a", belgeTarihi: "01/01/2026", onayDurumu: "Onaylanmadı" },
      { ettn: "b", belgeTarihi: "03/01/2026", onayDurumu: "Silinmiş" },
      { ettn: "a", belgeTarihi: "04/01/2026", onayDurumu: "Onaylandı" },
      { ettn: "c", belgeTarihi: "02/01/2026", onayDurumu: "Onaylandı" },
      { belgeTarihi: "09/01/2026", onayDurumu: "Onaylandı" },
    ];
    const recent = recentInvoiceRows(rows, 5);
    expect(recent.map((r) => [r.ettn, r.belgeTarihi])).toEqual([
      ["a", "04/01/2026"],
      ["c", "02/01/2026"],
    ]);
    expect(recentInvoiceRows(rows, 1)).toHaveLength(1);
  });
});
