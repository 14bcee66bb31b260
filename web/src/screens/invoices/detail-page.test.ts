import { describe, expect, it } from "vitest";
import type { Customer } from "../../records";
import { deleteDraftText, ownPdfLanguage } from "./detail-page";

const customer = (fields: Partial<Customer>): Customer =>
  ({ id: "c", name: "", surname: "", title: "", taxIDOrTRID: "", country: "Türkiye", ...fields }) as Customer;

describe("the own PDF's default language", () => {
  const row = { aliciVknTckn: "1234567890", aliciUnvanAdSoyad: "ACME A.Ş." };
  it.each([
    ["a saved customer's own language", [customer({ taxIDOrTRID: "1234567890", title: "ACME A.Ş.", pdfLanguage: "both" })], "Türkiye", "both"],
    ["English for a recipient abroad", [], "Almanya", "en"],
    ["Turkish at home", [], "Türkiye", "tr"],
    ["the detail's country when the saved name differs", [customer({ taxIDOrTRID: "1234567890", title: "BAŞKA", pdfLanguage: "both" })], "Almanya", "en"],
  ] as const)("%s", (_name, saved, country, language) => {
    expect(ownPdfLanguage(saved, row, country)).toBe(language);
  });
});

it("names the draft in the deletion question when it has a number", () => {
  expect(deleteDraftText({ belgeNumarasi: "GIB2025000000001" })).toBe(
    "GIB2025000000001 numaralı taslak GİB’den silinir. Bu işlem geri alınamaz.",
  );
  expect(deleteDraftText({})).toBe("Bu taslak GİB’den silinir. Bu işlem geri alınamaz.");
});
