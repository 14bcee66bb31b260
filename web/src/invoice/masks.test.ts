import { describe, expect, it } from "vitest";
import { maskitoTransform } from "@maskito/core";
import { GTIP_MASK, IBAN_MASK, PHONE_MASK } from "./masks.ts";

describe("masks", () => {
  it("lays an IBAN out in groups of four, at most 42 characters", () => {
    const mask = IBAN_MASK.mask as (RegExp | string)[];
    expect(mask).toHaveLength(42);
    const sample = "TR33 0006 1005 1978 6457 8413 26";
    expect([...sample].every((ch, i) => (typeof mask[i] === "string" ? mask[i] === ch : (mask[i] as RegExp).test(ch)))).toBe(true);
    expect((mask[0] as RegExp).test("1")).toBe(false);
    expect((mask[2] as RegExp).test("A")).toBe(false);
  });

  it("lays a customs tariff number out as 4, 2, 2, 2 and 2 digits", () => {
    const mask = GTIP_MASK.mask as (RegExp | string)[];
    const shape = mask.map((part) => (typeof part === "string" ? part : "9")).join("");
    expect(shape).toBe("9999.99.99.99.99");
  });
});

describe("masks applied to typed text", () => {
  it.each([
    [IBAN_MASK, "tr330006100519786457841326", "TR33 0006 1005 1978 6457 8413 26"],
    [IBAN_MASK, "TR33 0006 1", "TR33 0006 1"],
    [GTIP_MASK, "847130000000", "8471.30.00.00.00"],
    [GTIP_MASK, "8471ab30", "8471.30"],
    [PHONE_MASK, "05321234567", "+90 532 123 45 67"],
    [PHONE_MASK, "+49 30 1234567", "+49 30 1234567"],
  ])("%#: %j becomes %j", (options, typed, shown) => {
    expect(maskitoTransform(typed, options)).toBe(shown);
  });
});
