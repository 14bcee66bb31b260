import { describe, expect, it } from "vitest";
import { ibanBankCode, isValidEmail, isValidIban, isValidSwift, normalizeIban } from "./bank-contact.ts";
import { foreignCountryProblem, recipientNameProblem } from "./recipient-checks.ts";
import {
  isPlaceholderTaxId,
  isValidTckn,
  isValidVkn,
  sameAsOwnTaxIdWarning,
  taxIdKind,
  taxIdProblem,
} from "./tax-ids.ts";

describe("tax number check digits", () => {
  it.each([
    ["1234567890", true],
    ["9876543217", true],
    ["0000000001", true],
    ["1234567891", false],
    ["123456789", false],
    ["12345678901", false],
    [" 1234567890", false],
    ["123456789a", false],
  ])("VKN %j valid: %s", (text, valid) => {
    expect(isValidVkn(text)).toBe(valid);
  });

  it.each([
    ["10000000146", true],
    ["12345678950", true],
    ["10000000147", false],
    ["02345678950", false],
    ["1234567895", false],
    ["12345678950 ", false],
  ])("TCKN %j valid: %s", (text, valid) => {
    expect(isValidTckn(text)).toBe(valid);
  });

  it("passes none of the placeholders through the check digits", () => {
    for (const id of ["2222222222", "22222222222", "11111111111"]) {
      expect(isValidVkn(id) || isValidTckn(id)).toBe(false);
      expect(isPlaceholderTaxId(` ${id} `)).toBe(true);
    }
  });

  it.each([
    ["2222222222", "foreign"],
    [" 22222222222 ", "undisclosed"],
    ["11111111111", "undisclosed"],
    ["1234567890", "vkn"],
    ["10000000146", "tckn"],
    ["1234567891", undefined],
  ])("kind of %j is %s", (text, kind) => {
    expect(taxIdKind(text)).toBe(kind);
  });

  it.each([
    ["", "VKN ya da TCKN yaz"],
    ["   ", "VKN ya da TCKN yaz"],
    ["123 456 7890", "VKN ya da TCKN’yi yalnızca rakamla yaz"],
    ["12345-67890", "VKN ya da TCKN’yi yalnızca rakamla yaz"],
    ["123456789", "VKN 10, TCKN 11 haneli olur"],
    ["1234567891", "Bu VKN’nin kontrol hanesi tutmuyor. Numarayı kontrol et."],
    ["01234567890", "TCKN 0 ile başlamaz. Numarayı kontrol et."],
    ["10000000147", "Bu TCKN’nin kontrol haneleri tutmuyor. Numarayı kontrol et."],
    ["2222222222", undefined],
    ["22222222222", undefined],
    ["11111111111", undefined],
    [" 1234567890 ", undefined],
  ])("problem of %j", (text, message) => {
    expect(taxIdProblem(text)).toBe(message);
  });

  it("warns about the own number, compacted, but never for a placeholder", () => {
    const warning = "Alıcının VKN / TCKN’si senin şirketininkiyle aynı. Kendine fatura kesmediğinden emin ol.";
    expect(sameAsOwnTaxIdWarning("123.456.78-90", "1234567890")).toBe(warning);
    expect(sameAsOwnTaxIdWarning("1234567890", " 123 456 7890")).toBe(warning);
    expect(sameAsOwnTaxIdWarning("2222222222", "2222222222")).toBeUndefined();
    expect(sameAsOwnTaxIdWarning("", "")).toBeUndefined();
    expect(sameAsOwnTaxIdWarning("1234567890", undefined)).toBeUndefined();
    expect(sameAsOwnTaxIdWarning("1234567890", "9876543217")).toBeUndefined();
  });
});

describe("recipient name and country", () => {
  it.each([
    [{ title: "Acme", name: "", surname: "" }, undefined],
    [{ title: " ", name: "Ali", surname: "Veli" }, undefined],
    [{ title: "", name: "Ali", surname: " " }, "Kişiyse soyadı da yaz, şirketse unvanı yaz"],
    [{ title: "", name: "", surname: "Veli" }, "Kişiyse adı da yaz, şirketse unvanı yaz"],
    [{ title: " ", name: "", surname: "" }, "Unvanı ya da adı ve soyadı yaz"],
  ])("name problem of %j", (recipient, message) => {
    expect(recipientNameProblem(recipient)).toBe(message);
  });

  it.each([
    ["2222222222", "", "Yurt dışındaki müşterinin ülkesini seç"],
    [" 2222222222 ", "  Türkiye ", "Yurt dışı müşteri için Türkiye dışında bir ülke seç"],
    ["2222222222", "Almanya", undefined],
    ["1234567890", "", undefined],
    ["1234567890", "Türkiye", undefined],
  ])("country problem of %j in %j", (taxIDOrTRID, country, message) => {
    expect(foreignCountryProblem({ taxIDOrTRID, country })).toBe(message);
  });
});

describe("bank and contact fields", () => {
  it.each([
    ["TR33 0006 1005 1978 6457 8413 26", true],
    ["tr330006100519786457841326", true],
    ["TR-33-0006-1005-1978-6457-8413-26", true],
    ["TR340006100519786457841326", false],
    ["TR33000610051978645784132", false],
    ["DE89370400440532013000AB12", false],
    ["", false],
  ])("IBAN %j valid: %s", (text, valid) => {
    expect(isValidIban(text)).toBe(valid);
  });

  it("normalises and reads the bank code", () => {
    expect(normalizeIban(" tr33 0006-1 ")).toBe("TR3300061");
    expect(ibanBankCode("TR33 0006 1")).toBe("00061");
    expect(ibanBankCode("TR33 0006")).toBeUndefined();
    expect(ibanBankCode("DE33 0006 1005")).toBeUndefined();
  });

  it.each([
    ["TCZBTR2A", true],
    ["tczb tr2a xxx", true],
    ["TCZBTR2AX", false],
    ["TCZBTR2AXX", false],
    ["TCZ1TR2A", false],
  ])("SWIFT %j valid: %s", (text, valid) => {
    expect(isValidSwift(text)).toBe(valid);
  });

  it.each([
    [" ali@example.com ", true],
    ["a@b.c", true],
    ["a@.bc", false],
    ["a@bc.", false],
    ["a@bcd", false],
    ["a b@c.d", false],
    ["@c.de", false],
    ["a@@c.de", false],
  ])("e-mail %j valid: %s", (text, valid) => {
    expect(isValidEmail(text)).toBe(valid);
  });
});
