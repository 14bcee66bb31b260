import { describe, expect, it } from "vitest";
import { validateSmsCode } from "./sms-code";

const EMPTY = "SMS şifresini gir";
const DIGITS_ONLY = "SMS şifresini yalnızca rakamla yaz";
const SIX = "SMS şifresinin 6 hanesini de gir";

describe("validateSmsCode", () => {
  it.each([
    ["six digits", "123456", undefined],
    ["spaces before, between and after", "  12 34 56 ", undefined],
    ["tabs and line breaks", "\t123\n456\r\n", undefined],
    ["no-break and other Unicode spaces", "\u00a0123\u2009456\u3000", undefined],
    ["empty", "", EMPTY],
    ["only white space", " \t\u00a0\n", EMPTY],
    ["a letter among six", "12a456", DIGITS_ONLY],
    ["Arabic-Indic digits", "١٢٣٤٥٦", DIGITS_ONLY],
    ["full-width digits", "１２３４５６", DIGITS_ONLY],
    ["a sign", "-12345", DIGITS_ONLY],
    ["five digits", "12345", SIX],
    ["seven digits", "1234567", SIX],
    ["five digits spread by spaces", "1 2 3 4 5", SIX],
  ])("%s", (_name, text, expected) => {
    expect(validateSmsCode(text)).toBe(expected);
  });
});
