import { describe, expect, it } from "vitest";
import {
  CalendarDate,
  dateRangeProblem,
  describeCalendarDate,
  formatCalendarDate,
  parseCalendarDate,
} from "./calendar-date.ts";
import { parseTurkishDate } from "./turkish-date.ts";

const d = (year: number, month: number, day: number) => new CalendarDate(year, month, day);
const iso = (date: CalendarDate | null) => (date ? date.toString() : null);

// 2025-10-15 is a Wednesday; 2025-03-10 a Monday; 2025-10-17 a Friday.
const WEDNESDAY = d(2025, 10, 15);

describe("parseTurkishDate", () => {
  // Each group is a table of phrase, today, direction and the date it means (null when it means none).
  const phrases: Record<string, [string, CalendarDate, string, string | null][]> = {
    "keywords, offsets and counts": [
      ["bugün", WEDNESDAY, "past", "2025-10-15"],
      ["dün", WEDNESDAY, "future", "2025-10-14"],
      ["  DÜN ", WEDNESDAY, "future", "2025-10-14"],
      ["yarın", WEDNESDAY, "past", "2025-10-16"],
      ["öbür gün", WEDNESDAY, "past", "2025-10-17"],
      ["+3", WEDNESDAY, "past", "2025-10-18"],
      ["- 10", WEDNESDAY, "future", "2025-10-05"],
      ["-7", WEDNESDAY, "future", "2025-10-08"],
      ["3 gün önce", WEDNESDAY, "future", "2025-10-12"],
      ["2 hafta", WEDNESDAY, "past", "2025-10-01"],
      ["2 hafta", WEDNESDAY, "future", "2025-10-29"],
      ["6 ay sonra", WEDNESDAY, "past", "2026-04-15"],
      ["3 ay önce", d(2025, 5, 31), "future", "2025-02-28"],
    ],
    weekdays: [
      ["cuma", WEDNESDAY, "past", "2025-10-10"],
      ["cuma", WEDNESDAY, "future", "2025-10-17"],
      ["cuma", d(2025, 10, 17), "past", "2025-10-17"],
      ["cuma", d(2025, 10, 17), "future", "2025-10-17"],
      ["cumaya", WEDNESDAY, "future", "2025-10-17"],
      ["cumartesi", WEDNESDAY, "future", "2025-10-18"],
      ["cum", WEDNESDAY, "future", "2025-10-17"],
      ["paz", WEDNESDAY, "future", "2025-10-19"],
      ["car", WEDNESDAY, "past", "2025-10-15"],
      ["salı günü", WEDNESDAY, "future", "2025-10-21"],
      ["geçen hafta perşembe", WEDNESDAY, "future", "2025-10-09"],
      ["bu cuma", WEDNESDAY, "past", "2025-10-17"],
      ["haftaya pzt", WEDNESDAY, "past", "2025-10-20"],
      ["cmt", WEDNESDAY, "future", "2025-10-18"],
      ["pa", WEDNESDAY, "future", null],
    ],
    "month-relative": [
      ["geçen ay sonu", d(2025, 3, 10), "past", "2025-02-28"],
      ["ay sonu", d(2025, 3, 10), "past", "2025-03-31"],
      ["ay başı", d(2025, 3, 10), "past", "2025-03-01"],
      ["ayın 15’i", d(2025, 3, 10), "past", "2025-03-15"],
      ["ayın 31’i", d(2025, 4, 10), "past", null],
      ["gelecek ayın ilk günü", d(2025, 12, 10), "past", "2026-01-01"],
      ["bu ayın son günü", d(2024, 2, 3), "past", "2024-02-29"],
    ],
    "numbers and month names": [
      ["15.10", d(2025, 3, 1), "past", "2024-10-15"],
      ["15.10", d(2025, 3, 1), "future", "2025-10-15"],
      ["15.10.", d(2025, 3, 1), "future", "2025-10-15"],
      ["15.10.25", d(2025, 3, 1), "past", "2025-10-15"],
      ["15/10/25", d(2025, 3, 1), "future", "2025-10-15"],
      ["151025", d(2025, 3, 1), "past", "2025-10-15"],
      ["15102025", d(2025, 3, 1), "past", "2025-10-15"],
      ["1-2-2026", d(2025, 3, 1), "past", "2026-02-01"],
      ["2025-3-7", d(2025, 3, 1), "past", "2025-03-07"],
      ["31.02", d(2025, 3, 1), "past", null],
      ["29.02", d(2025, 3, 1), "past", "2024-02-29"],
      ["29.02", d(2025, 3, 1), "future", "2028-02-29"],
      ["15 eki", d(2025, 3, 1), "future", "2025-10-15"],
      ["3 mart’ta", d(2025, 3, 1), "future", "2025-03-03"],
      ["1 ocak 24", d(2025, 3, 1), "future", "2024-01-01"],
      ["31", d(2025, 4, 10), "past", "2025-03-31"],
      ["31", d(2025, 4, 10), "future", "2025-05-31"],
    ],
  };
  for (const [group, cases] of Object.entries(phrases)) {
    it.each(cases)(`${group}: %s from %s (%s) is %s`, (text, today, direction, expected) => {
      expect(iso(parseTurkishDate(text, today, direction))).toBe(expected);
    });
  }

  it("gives null past 40 normalised characters even when the phrase starts well", () => {
    const padded = "dün" + " ".repeat(5) + "x".repeat(37);
    expect(padded.replace(/\s+/gu, " ").length).toBe(41);
    expect(parseTurkishDate(padded, WEDNESDAY, "past")).toBeNull();
    expect(parseTurkishDate("geçen ay sonu" + "     ", WEDNESDAY, "past")).not.toBeNull();
  });

  it("reads an unknown direction as the future", () => {
    expect(iso(parseTurkishDate("cuma", WEDNESDAY, "sideways"))).toBe("2025-10-17");
  });

  it.each(["", "yarın öbür gün", "abc", "13.13", "ayın"])("gives null for %j", (text) => {
    expect(parseTurkishDate(text, WEDNESDAY, "past")).toBeNull();
  });
});

describe("calendar date text", () => {
  it.each([
    ["05/03/2025", "2025-03-05"],
    ["05-03-2025", "2025-03-05"],
    ["05/03-2025", "2025-03-05"],
    ["5/3/2025", null],
    ["31/04/2025", null],
    ["05.03.2025", null],
  ])("parseCalendarDate(%s) = %s", (text, expected) => {
    expect(iso(parseCalendarDate(text))).toBe(expected);
  });

  it("formats, describes and checks ranges in Turkish", () => {
    expect(formatCalendarDate(d(25, 3, 5))).toBe("05/03/0025");
    expect(describeCalendarDate(WEDNESDAY)).toBe("15 Eki 2025");
    expect(describeCalendarDate(WEDNESDAY, true)).toBe("15 Eki 2025, Çarşamba");
    expect(dateRangeProblem(WEDNESDAY, null, d(2025, 10, 1))).toBe("En geç 1 Eki 2025 seçebilirsin.");
    expect(dateRangeProblem(WEDNESDAY, d(2025, 11, 1))).toBe("En erken 1 Kas 2025 seçebilirsin.");
    expect(dateRangeProblem(WEDNESDAY, d(2025, 1, 1), d(2025, 12, 31))).toBeNull();
  });
});
