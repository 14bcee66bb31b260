import type { MaskitoPostprocessor, MaskitoPreprocessor } from "@maskito/core";
import { describe, expect, it } from "vitest";
import { PHONE_MASK } from "./masks.ts";
import { formatPhone, isPhonePrefixOnly, isValidPhone, maskedPhoneText } from "./phone.ts";

describe("formatPhone", () => {
  it.each([
    ["0532 123 45 67", "+90 532 123 45 67"],
    ["5321234567", "+90 532 123 45 67"],
    ["905321234567", "+90 532 123 45 67"],
    ["+90 (532) 123-45-67", "+90 532 123 45 67"],
    ["0049 30 1234567", "+49 30 1234567"],
    ["+44 20 7946 0958", "+44 20 7946 0958"],
    ["+90 0532", "+90 532"],
    ["  ", ""],
    ["+", "+"],
    ["+90", "+90"],
  ])("formats %j as %j", (text, formatted) => {
    expect(formatPhone(text)).toBe(formatted);
  });

  it.each([
    ["+90 532 123 45 678", "+90 532 123 45 67"],
    ["+49 1234 5678 9012 34567", "+49 1234 5678 9012 3"],
    ["+1 212 ", "+1 212 "],
    ["+ ", "+"],
  ])("with the cap formats %j as %j", (text, formatted) => {
    expect(formatPhone(text, { cap: true })).toBe(formatted);
  });

  it.each([
    ["0532 123 45 67", true],
    ["0049 30 1234567", true],
    ["+44 20 7946 0958", true],
    ["+90 532 123 45 6", false],
    ["+90 532 123 45 678", false],
    ["+9 1234 5678", false],
    ["+0 1234 5678", false],
    ["+1 234", false],
    ["", false],
  ])("%j valid: %s", (text, valid) => {
    expect(isValidPhone(text)).toBe(valid);
  });

  it.each([
    ["", true],
    ["+", true],
    ["+9", true],
    ["+90", true],
    ["+90 ", true],
    ["90", true],
    ["+905", false],
  ])("%j is only the prefix: %s", (text, only) => {
    expect(isPhonePrefixOnly(text)).toBe(only);
  });
});

type ElementState = Parameters<MaskitoPostprocessor>[0];

describe("PHONE_MASK", () => {
  const [preprocess] = PHONE_MASK.preprocessors as [MaskitoPreprocessor];
  const [postprocess] = PHONE_MASK.postprocessors as [MaskitoPostprocessor];
  const state = (value: string, from = value.length, to = from): ElementState => ({ value, selection: [from, to] });

  it.each([
    ["a pasted full number replaces the prefix", state("+90 "), " 0532-123 45 67 ", { value: "", data: "0532123 45 67" }],
    ["a pasted + number replaces an empty field", state(""), "+44 20", { value: "", data: "+44 20" }],
    ["a + typed at the start is kept", state("532", 0), " +49", { value: "532", data: "+49" }],
    ["a + typed inside is dropped", state("+90 53"), "+2", { value: "+90 53", data: "2" }],
    ["letters are dropped", state("+90 "), "5a3", { value: "+90 ", data: "53" }],
  ])("%s", (_name, elementState, data, expected) => {
    const result = preprocess({ elementState, data }, "insert");
    expect({ value: result.elementState.value, data: result.data }).toEqual(expected);
  });

  it("lets deletions pass unchanged", () => {
    const elementState = state("+90 532", 7);
    expect(preprocess({ elementState, data: "" }, "deleteBackward")).toEqual({ elementState, data: "" });
  });

  it("re-formats and keeps the caret after the same digits", () => {
    expect(postprocess(state("+905321234567"), state(""))).toEqual(state("+90 532 123 45 67"));
    // Caret after "+905": after the same four signs in the new text.
    expect(postprocess(state("+905321234567", 4), state(""))).toEqual(state("+90 532 123 45 67", 5));
    expect(postprocess(state("+905321234567", 0), state(""))).toEqual(state("+90 532 123 45 67", 0));
  });
});

describe("maskedPhoneText", () => {
  it.each([
    ["5551234567", "+90 *** *** 45 67"],
    ["05551234567", "+90 *** *** 45 67"],
    ["+90 555 123 45 67", "+90 *** *** 45 67"],
    ["5XX XXX 12 34", "5XX XXX 12 34"],
    ["491711234567", "********4567"],
    ["123", "****"],
    ["", "****"],
  ])("%s shows as %s", (text, shown) => {
    expect(maskedPhoneText(text)).toBe(shown);
  });
});
