import { describe, expect, it } from "vitest";
import { formatMoney, formatNumber, invoiceTypeLabel } from "./format.ts";
import { matchesSearch } from "./search.ts";

describe("matchesSearch", () => {
  it.each([
    ["gul", ["GÜL AŞ"], true],
    ["sirket anon", ["Anonim Şirketi"], true],
    ["İstanbul", ["istanbul"], true],
    ["istanbul", ["İSTANBUL"], true],
    ["ıspanak", ["ISPANAK"], true],
    ["ist 34", ["İstanbul", "Kadıköy"], false],
    ["ist 34", ["İstanbul", "34"], true],
    ["nim", ["Anonim"], true],
    ["", ["anything"], true],
    ["   ", [], true],
    ["ali", [null, undefined], false],
  ] as const)("%j in %j is %s", (query, texts, expected) => {
    expect(matchesSearch(query, ...texts)).toBe(expected);
  });
});

describe("formatters", () => {
  it("formats numbers and money in Turkish", () => {
    expect(formatNumber(1.23456)).toBe("1,2346");
    expect(formatNumber(1234567)).toBe("1.234.567");
    expect(formatMoney(12.5)).toBe("12,50");
    expect(formatMoney(12.5, "EUR")).toBe(new Intl.NumberFormat("tr-TR", { style: "currency", currency: "EUR" }).format(12.5));
    expect(formatMoney(12.5, "XYZ1")).toBe("12,50 XYZ1");
  });

  it("labels invoice types by Turkish casing rules", () => {
    expect(invoiceTypeLabel("SATIS", [{ value: "SATIS", label: "SATIŞ" }])).toBe("Satış");
    expect(invoiceTypeLabel("IADE", [])).toBe("Iade");
  });
});
