import { describe, expect, it } from "vitest";
import { BLANK_COMPANY_INFO } from "../records";
import {
  duplicateTaxIdText,
  duplicateTaxIdWarning,
  fillFromGibIdentity,
  findDuplicateTaxId,
  findDuplicateUsername,
  identityMismatchWarning,
  resolveCompany,
  type CompanyAccount,
} from "./accounts";

const accounts: CompanyAccount[] = [
  { id: "a", name: "Alfa", taxID: "1234567890", username: "111" },
  { id: "b", name: "Beta", taxID: "12345678901", username: "222" },
  { id: "c", name: "Gama", taxID: "12345678901", username: "333" },
];

describe("duplicates", () => {
  it.each([
    ["123 456 78 90", "x", "Alfa"],
    ["1234567890", "a", undefined],
    ["", "x", undefined],
  ])("tax number %j seen from %s", (taxID, own, name) => {
    expect(findDuplicateTaxId(accounts, own, taxID)?.name).toBe(name);
  });

  it.each([
    ["111 ", "x", "Alfa"],
    ["111", "a", undefined],
    ["  ", "x", undefined],
  ])("user code %j seen from %s", (code, own, name) => {
    expect(findDuplicateUsername(accounts, own, code)?.name).toBe(name);
  });

  it("names the kind of the tax number", () => {
    expect(duplicateTaxIdText("12345678901", accounts[0]!)).toBe("Bu TCKN zaten Alfa için kayıtlı.");
    expect(duplicateTaxIdText("1234567890", accounts[0]!)).toBe("Bu VKN zaten Alfa için kayıtlı.");
    expect(duplicateTaxIdWarning("123")).toBe("Bu VKN başka bir şirkette de kayıtlı. Birini sil ya da VKN’yi düzelt.");
  });
});

describe("resolving a company", () => {
  it.each([
    ["a", "Alfa"],
    ["Alfa", null],
    ["12345678901", "ambiguous"],
    ["c", "Gama"],
    ["1234567890", "Alfa"],
    ["999", null],
  ])("%s", (reference, expected) => {
    const found = resolveCompany(accounts, reference);
    expect(typeof found === "object" && found !== null ? found.name : found).toBe(expected);
  });
});

describe("portal identity", () => {
  const identity = { name: "ÖRNEK TİCARET", taxID: "12345678901", taxOffice: "Kadıköy" };
  it.each([
    [{ taxID: "1234567890" }, { ...identity, taxID: "1234567890" }, null],
    [{ taxID: "" }, identity, null],
    [{ taxID: "1234567890" }, null, null],
    [
      { taxID: "1234567890" },
      identity,
      "GİB hesabı ÖRNEK TİCARET (TCKN 12345678901) adına. Firma bilgilerindeki VKN farklı, bu yüzden PDF’te e-Arşiv faturasındakinden başka bir satıcı görünür.",
    ],
    [
      { taxID: "1234567890" },
      { ...identity, name: "" },
      "GİB hesabı TCKN 12345678901 adına. Firma bilgilerindeki VKN farklı, bu yüzden PDF’te e-Arşiv faturasındakinden başka bir satıcı görünür.",
    ],
  ])("mismatch of %j and %j", (details, id, text) => {
    expect(identityMismatchWarning(details, id)).toBe(text);
  });

  it("fills blank details and always takes the tax number", () => {
    const details = { ...BLANK_COMPANY_INFO, name: "  ", taxID: "1", taxOffice: "Şişli", iban: "TR" };
    const filled = fillFromGibIdentity(details, identity);
    expect(filled).toEqual({ ...details, name: "ÖRNEK TİCARET", taxID: "12345678901" });
  });
});
