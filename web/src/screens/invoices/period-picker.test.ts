import { CalendarDate } from "@korvane/ui";
import { describe, expect, it } from "vitest";
import { checkCustomRange } from "./custom-range";
import { periodLabel } from "./period-picker";

const day = (year: number, month: number, date: number) => new CalendarDate(year, month, date);

describe("custom range checks", () => {
  it.each([
    ["one day", day(2025, 3, 20), day(2025, 3, 20), {}],
    ["exactly 366 days", day(2024, 1, 1), day(2024, 12, 31), {}],
    ["367 days", day(2024, 1, 1), day(2025, 1, 1), { end: "En fazla bir yıllık aralık seçebilirsin." }],
    ["an end before the start", day(2025, 3, 20), day(2025, 3, 19), { end: "Bitiş tarihi başlangıçtan önce olamaz." }],
    ["no start", null, day(2025, 3, 19), { start: "Başlangıç tarihini gir." }],
    ["neither date", null, null, { start: "Başlangıç tarihini gir.", end: "Bitiş tarihini gir." }],
  ])("%s", (_name, start, end, problems) => {
    expect(checkCustomRange(start, end)).toEqual(problems);
  });
});

describe("period label", () => {
  const today = new Date(2025, 2, 20);
  it.each([
    [{ start: "01/03/2025", end: "20/03/2025" }, "Bu ay"],
    [{ start: "01/02/2025", end: "28/02/2025" }, "Geçen ay"],
    [{ start: "05/03/2025", end: "05/03/2025" }, "5 Mart 2025"],
    [{ start: "15/01/2025", end: "10/02/2025" }, /^15 Ocak\s?–\s?10 Şubat 2025$/u],
    [{ start: "dün", end: "20/03/2025" }, "dün – 20/03/2025"],
  ])("%o reads %s", (range, label) => {
    const text = periodLabel(range, today);
    if (typeof label === "string") expect(text).toBe(label);
    else expect(text).toMatch(label);
  });
});
