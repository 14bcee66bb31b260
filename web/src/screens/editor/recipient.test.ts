import { describe, expect, it } from "vitest";
import { BLANK_RECIPIENT, type Customer } from "../../records/index.ts";
import { customerLabel, customerSuggestions, provinceSuggestions, taxpayerFilled, taxpayerLookupWanted, taxpayerPatch } from "./recipient-rules.ts";
import { TAX_OFFICES, TAX_OFFICE_LIMIT, taxOfficeSuggestions } from "./tax-offices.ts";

const VKN = "1234567890";
const blank = { ...BLANK_RECIPIENT };
const result = { title: "ÖRNEK YAZILIM A.Ş.", name: "", surname: "", taxOffice: "Kadıköy" };

describe("taxpayer lookup", () => {
  it.each([
    { name: "valid VKN, empty form", recipient: { ...blank, taxIDOrTRID: VKN }, creds: true, skip: false, wanted: true },
    { name: "valid VKN with spaces around", recipient: { ...blank, taxIDOrTRID: ` ${VKN} ` }, creds: true, skip: false, wanted: true },
    { name: "a letter in the title first", recipient: { ...blank, taxIDOrTRID: VKN, title: "a" }, creds: true, skip: false, wanted: false },
    { name: "a surname typed", recipient: { ...blank, taxIDOrTRID: VKN, surname: "Y" }, creds: true, skip: false, wanted: false },
    { name: "no credentials", recipient: { ...blank, taxIDOrTRID: VKN }, creds: false, skip: false, wanted: false },
    { name: "a saved customer matched", recipient: { ...blank, taxIDOrTRID: VKN }, creds: true, skip: true, wanted: false },
    { name: "the foreign number", recipient: { ...blank, taxIDOrTRID: "2222222222" }, creds: true, skip: false, wanted: false },
    { name: "an undisclosed TCKN", recipient: { ...blank, taxIDOrTRID: "11111111111" }, creds: true, skip: false, wanted: false },
    { name: "a bad check digit", recipient: { ...blank, taxIDOrTRID: "1234567891" }, creds: true, skip: false, wanted: false },
  ])("$name", ({ recipient, creds, skip, wanted }) => {
    expect(taxpayerLookupWanted(recipient, creds, skip)).toBe(wanted);
  });

  it.each([
    {
      name: "a company fills the title and the office",
      recipient: { ...blank, taxIDOrTRID: VKN },
      result,
      patch: { title: result.title, name: "", surname: "", taxOffice: "Kadıköy" },
    },
    {
      name: "a person fills name and surname",
      recipient: { ...blank, taxIDOrTRID: VKN },
      result: { title: "", name: "AYŞE", surname: "YILMAZ", taxOffice: "" },
      patch: { title: "", name: "AYŞE", surname: "YILMAZ" },
    },
    {
      name: "a typed tax office stays",
      recipient: { ...blank, taxIDOrTRID: VKN, taxOffice: "Moda" },
      result,
      patch: { title: result.title, name: "", surname: "" },
    },
    { name: "a name typed meanwhile stops it", recipient: { ...blank, taxIDOrTRID: VKN, name: "A" }, result, patch: undefined },
  ])("$name", ({ recipient, result: found, patch }) => {
    expect(taxpayerPatch(recipient, found)).toEqual(patch);
  });

  it.each([
    { names: { title: result.title, name: "", surname: "" }, found: result, filled: true },
    { names: { title: `${result.title} X`, name: "", surname: "" }, found: result, filled: false },
    { names: { title: "", name: "AYŞE", surname: "YILMAZ" }, found: { ...result, title: "", name: "AYŞE", surname: "YILMAZ" }, filled: true },
    { names: { title: "", name: "", surname: "" }, found: null, filled: false },
  ])("filled notice for $names.title$names.name", ({ names, found, filled }) => {
    expect(taxpayerFilled(names, found)).toBe(filled);
  });
});

describe("suggestions", () => {
  const customer = (over: Partial<Customer>): Customer => ({ ...BLANK_RECIPIENT, id: "c", ...over });

  it("saved customers: newest invoiced first, foreign ones hinted with their country", () => {
    const list = customerSuggestions([
      customer({ id: "old", title: "Eski", taxIDOrTRID: VKN, lastInvoicedAt: "2025-01-01T00:00:00Z" }),
      customer({ id: "new", title: "Yeni", taxIDOrTRID: "2222222222", country: "Almanya", lastInvoicedAt: "2026-01-01T00:00:00Z" }),
      customer({ id: "nameless" }),
    ]);
    expect(list.map((s) => [s.id, s.label, s.hint])).toEqual([
      ["new", "Yeni", "Almanya"],
      ["old", "Eski", VKN],
      ["nameless", "Adsız müşteri", ""],
    ]);
    expect(customerLabel({ title: "", name: "Ali", surname: "Veli" })).toBe("Ali Veli");
  });

  it.each([
    { text: "ank", recipient: { taxIDOrTRID: VKN, country: "" }, labels: ["Ankara"] },
    { text: "", recipient: { taxIDOrTRID: "2222222222", country: "" }, labels: [] },
    { text: "ank", recipient: { taxIDOrTRID: VKN, country: "Almanya" }, labels: [] },
  ])("provinces for '$text'", ({ text, recipient, labels }) => {
    expect(provinceSuggestions(text, recipient).map((s) => s.label)).toEqual(labels);
  });

  it("provinces never exceed the limit", () => {
    expect(provinceSuggestions("", { taxIDOrTRID: "", country: "" })).toHaveLength(50);
  });
});

describe("tax offices", () => {
  it("every code has five digits and a known province; the table is ordered by province", () => {
    for (const office of TAX_OFFICES) {
      expect(office.code).toMatch(/^\d{5}$/u);
      expect(office.city).not.toBe("");
    }
    const plates = TAX_OFFICES.map((office) => office.code.slice(0, 2));
    expect([...plates].sort()).toEqual(plates);
  });

  it("holds the offices by their codes", () => {
    const byCode = new Map(TAX_OFFICES.map((office) => [office.code, office]));
    expect(byCode.get("34272")).toEqual({ code: "34272", name: "Kadıköy", city: "İstanbul" });
    expect(byCode.get("06280")?.name).toBe("Anadolu İhtisas");
    expect(new Set(TAX_OFFICES.map((office) => office.code)).size).toBe(TAX_OFFICES.length);
  });

  it("suggests by word prefixes within the province", () => {
    expect(taxOfficeSuggestions("kadı", "İstanbul").map((s) => s.label)).toEqual(["Kadıköy"]);
    expect(taxOfficeSuggestions("kadı", "").map((s) => [s.label, s.hint])).toContainEqual(["Kadıköy", "İstanbul"]);
    expect(taxOfficeSuggestions("", "Ankara")[0]?.label).toBe("Anadolu İhtisas");
  });

  it("no province and no text suggests nothing; never more than the limit", () => {
    expect(taxOfficeSuggestions("", "")).toEqual([]);
    expect(taxOfficeSuggestions("", "İstanbul")).toHaveLength(TAX_OFFICE_LIMIT);
  });

  it("with a province: only its offices, without hints; without: the province as hint", () => {
    const ankara = taxOfficeSuggestions("", "Ankara");
    expect(ankara.every((s) => s.id.startsWith("06") && s.hint === undefined)).toBe(true);
    const anywhere = taxOfficeSuggestions("a", "");
    expect(anywhere.every((s) => typeof s.hint === "string" && s.hint !== "")).toBe(true);
  });
});
