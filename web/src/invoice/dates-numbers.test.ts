import { describe, expect, it } from "vitest";
import { portalNumber } from "./invoice-shapes.ts";
import {
  formatLongDate,
  formatPortalDate,
  formatShortDate,
  isAfterToday,
  isValidTime,
  localDay,
  normalizeTime,
  parsePortalDate,
  timeOfDay,
} from "./dates.ts";
import { formatPlainNumber, formatRate, formatUnitPrice, parseRateNumber, parseTurkishNumber, rateToText } from "./numbers.ts";

const day = (d: number, m: number, y: number) => localDay(y, m - 1, d);

describe("portal dates", () => {
  it.each(["31/02/2026", "29/02/2025", "00/01/2026", "1/13/2026", "2026-01-05", "05/01/2026x", " 05/01/2026", "05/01/0", "", "5/1-2026"])(
    "%j is no date",
    (text) => {
      expect(parsePortalDate(text)).toBeUndefined();
    },
  );

  it.each([
    ["5/1/2026", day(5, 1, 2026)],
    ["05-01-2026", day(5, 1, 2026)],
    ["05/01/2026  ", day(5, 1, 2026)],
    ["29/02/2024", day(29, 2, 2024)],
    ["01/01/0099", day(1, 1, 99)],
  ])("%j is a date", (text, date) => {
    expect(parsePortalDate(text)?.getTime()).toBe(date.getTime());
  });

  it("reads years below 100 as themselves", () => {
    expect(parsePortalDate("01/01/99")?.getFullYear()).toBe(99);
    expect(formatPortalDate(day(1, 1, 99))).toBe("01/01/0099");
  });

  it("writes and shows dates", () => {
    expect(formatPortalDate(day(5, 1, 2026))).toBe("05/01/2026");
    expect(formatPortalDate(undefined)).toBe("");
    expect(formatShortDate(day(5, 1, 2026), day(20, 6, 2026))).toBe("5 Oca");
    expect(formatShortDate(day(5, 1, 2025), day(20, 6, 2026))).toBe("5 Oca 2025");
    expect(formatShortDate(day(28, 8, 2026), day(1, 1, 2026))).toBe("28 Ağu");
    expect(formatLongDate("5/1/2026")).toBe("5 Ocak 2026");
    expect(formatLongDate("tomorrow")).toBe("tomorrow");
  });

  it("compares with the day after today, whatever the time of day", () => {
    const today = new Date(2026, 0, 5, 23, 59);
    expect(isAfterToday("05/01/2026", today)).toBe(false);
    expect(isAfterToday("06/01/2026", today)).toBe(true);
    expect(isAfterToday("06/01/2026", new Date(2026, 0, 5, 0, 0))).toBe(true);
    expect(isAfterToday("junk", today)).toBe(false);
  });

  it.each([
    ["09:30", "09:30:00", true],
    ["9:30", "9:30", false],
    ["09:30:15", "09:30:15", true],
    ["24:00", "24:00:00", false],
    ["12:60:00", "12:60:00", false],
    ["", "", false],
  ])("time %j normalises to %j (valid: %s)", (text, normal, valid) => {
    expect(normalizeTime(text)).toBe(normal);
    expect(isValidTime(text)).toBe(valid);
  });

  it("writes the time of day", () => {
    expect(timeOfDay(new Date(2026, 0, 5, 7, 5, 9))).toBe("07:05:09");
  });
});

describe("amount texts", () => {
  // Both readers on the same inputs: the form's reader takes what users type, the portal's only its two forms.
  it.each([
    ["1.250,50", 1250.5, 1250.5],
    ["1,250.50", 1250.5, undefined],
    ["₺ 1.250,50 TL", 1250.5, undefined],
    ["1250.50", 1250.5, 1250.5],
    ["1.250", 1250, 1.25],
    ["12.345", 12345, 12.345],
    ["1.250.000", 1250000, 1250000],
    ["1.25", 1.25, 1.25],
    ["0.250", 0.25, 0.25],
    ["1250,50", 1250.5, 1250.5],
    ["1,250,000", undefined, undefined],
    ["1.250.5", undefined, undefined],
    [",5", 0.5, undefined],
    ["5,", 5, undefined],
    [".", undefined, undefined],
    ["-5", undefined, -5],
    ["-1.234,5", undefined, -1234.5],
    ["", 0, undefined],
    ["TL", 0, undefined],
    ["tl 5", 5, undefined],
    ["1 250,50", 1250.5, undefined],
    ["0,1.5", undefined, undefined],
    ["abc", undefined, undefined],
  ])("%j reads as %s in a form and %s from the portal", (text, form, portal) => {
    expect(parseTurkishNumber(text)).toBe(form);
    expect(portalNumber(text)).toBe(portal);
  });

  // A rate is never grouped: its lone point is the decimal point, where an amount's would group thousands.
  it.each([
    ["36.125", 36.125],
    ["36.1250", 36.125],
    ["36,1250", 36.125],
    ["₺ 36.125", 36.125],
    [".5", 0.5],
    ["36.", 36],
    ["1.250,50", 1250.5],
    ["1.250.000", 1250000],
    ["36.125.5", undefined],
    ["abc", undefined],
  ])("the rate %j reads as %s", (text, rate) => {
    expect(parseRateNumber(text)).toBe(rate);
  });

  it("portal numbers pass finite numbers through and refuse the rest", () => {
    expect(portalNumber(12.5)).toBe(12.5);
    expect(portalNumber(Number.NaN)).toBeUndefined();
    expect(portalNumber(null)).toBeUndefined();
    expect(portalNumber(" 20 ")).toBe(20);
  });

  it.each([
    [41.523, "41.5230"],
    [41.5230126, "41.523013"],
    [1, "1.0000"],
    [41.52345, "41.52345"],
  ])("rate %s is sent as %j", (value, text) => {
    expect(rateToText(value)).toBe(text);
  });

  it("formats numbers in Turkish form", () => {
    expect(formatPlainNumber(2)).toBe("2");
    expect(formatPlainNumber(1250.5)).toBe("1250,5");
    expect(formatPlainNumber(1.123456)).toBe("1,1235");
    expect(formatPlainNumber(1.123456, 2)).toBe("1,12");
    expect(formatUnitPrice(1250.5)).toBe("1.250,50");
    expect(formatUnitPrice(0.123456789)).toBe("0,12345679");
    expect(formatRate(41.523)).toBe("41,5230");
    expect(formatRate(1234.5)).toBe("1234,5000");
  });
});
