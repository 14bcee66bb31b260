import { describe, expect, it } from "vitest";
import type { ScannedInvoice } from "./scan";
import {
  applyImportSelection,
  collectImportCandidates,
  type ImportRules,
  type ImportedInvoice,
  type SavedCustomerLike,
} from "./candidates";

const upper = (text: string) => text.trim().replace(/\s+/g, " ").toLocaleUpperCase("tr-TR");

// Simple stand-ins for the customer rules; the import only decides what to match, not how.
const rules: ImportRules = {
  isPlaceholderTaxId: (text) => ["2222222222", "11111111111"].includes(text.trim()),
  upperName: upper,
  sameNameTurkish: (a, b) => upper(a) === upper(b),
  customerDisplayName: (r) => String(r.title ?? "").trim() || `${r.name ?? ""} ${r.surname ?? ""}`.trim(),
  findSavedCustomer: (customers, taxID, name) =>
    customers.find((c) => c.taxIDOrTRID === taxID.trim() && upper(String(c.title)) === upper(name)),
  findCustomerByTaxId: (customers, taxID) => customers.find((c) => taxID.trim() !== "" && c.taxIDOrTRID === taxID.trim()),
  istisnaCodeFromNote: (note) => (note.includes("Hizmet ihracatı") ? "302" : undefined),
  customerPdfLanguage: (r) => (r.country === "Türkiye" ? "tr" : "en"),
  customerDefaultsFromForm: (form, options) => ({ form, ...options }),
  upsertSavedCustomer: (customers, recipient, defaults, newId, now) => ({
    added: true,
    customers: [...customers, { id: newId(), ...recipient, defaults, lastInvoicedAt: now.toISOString() }],
  }),
};

let serial = 0;
function invoice(date: string, recipient: Partial<ImportedInvoice["recipient"]>, lines: [string, number][] = [], currency = "TRY"): ScannedInvoice<ImportedInvoice> {
  serial += 1;
  return {
    date,
    ettn: `e${serial}`,
    detail: {
      recipient: { taxIDOrTRID: "1234567890", title: "", name: "", surname: "", country: "Türkiye", ...recipient },
      settings: { currency, invoiceType: "ISTISNA" },
      items: lines.map(([name, unitPrice]) => ({
        name, quantity: 1, unitPrice, VATRate: 20, unitType: "C62", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "",
      })),
      note: "302 - 11/1-a Hizmet ihracatı.",
    },
  };
}

describe("candidates", () => {
  it("groups by tax number and takes the newest invoice's data", () => {
    const { customers } = collectImportCandidates(
      [invoice("05/06/2024", { title: "Acme Yeni" }), invoice("01/06/2024", { title: "Acme Eski" })],
      [],
      [],
      rules,
    );
    expect(customers).toHaveLength(1);
    expect(customers[0]).toMatchObject({ key: "1234567890", name: "Acme Yeni", invoiceCount: 2, existing: false });
  });

  it("tells placeholder recipients apart by name and country", () => {
    const { customers } = collectImportCandidates(
      [
        invoice("01/06/2024", { taxIDOrTRID: "2222222222", title: "Acme GmbH", country: "Almanya" }),
        invoice("02/06/2024", { taxIDOrTRID: "2222222222", title: "ACME GMBH", country: "Almanya" }),
        invoice("03/06/2024", { taxIDOrTRID: "2222222222", title: "Acme GmbH", country: "Avusturya" }),
      ],
      [],
      [],
      rules,
    );
    expect(customers.map((c) => [c.key, c.invoiceCount])).toEqual([
      ["2222222222:ACME GMBH:Avusturya", 1],
      ["2222222222:ACME GMBH:Almanya", 2],
    ]);
  });

  it("merges lines by name, unit and currency, keeps the newest price and marks saved names", () => {
    const scanned = [
      invoice("01/06/2024", {}, [["Danışmanlık", 100]]),
      invoice("02/06/2024", {}, [["danışmanlık", 150], ["  ", 1], ["Eğitim", 5]]),
      invoice("03/06/2024", {}, [["Danışmanlık", 50]], "EUR"),
    ];
    const fresh = collectImportCandidates(scanned, [], [], rules).services;
    expect(fresh.map((s) => [s.key, s.service.unitPrice])).toEqual([
      ["DANIŞMANLIK:C62:EUR", 50],
      ["DANIŞMANLIK:C62:TRY", 150],
      ["EĞİTİM:C62:TRY", 5],
    ]);
    const saved = collectImportCandidates(scanned, [], [{ id: "s", name: "DANIŞMANLIK" }], rules).services;
    expect(saved.map((s) => [s.key, s.existing])).toEqual([
      ["EĞİTİM:C62:TRY", false],
      ["DANIŞMANLIK:C62:EUR", true],
      ["DANIŞMANLIK:C62:TRY", true],
    ]);
  });
});

describe("merge", () => {
  it("adds chosen new customers and services and leaves existing ones alone", () => {
    const saved: SavedCustomerLike[] = [{ id: "c0", taxIDOrTRID: "1234567890", title: "Acme" }];
    const scanned = [invoice("02/06/2024", { taxIDOrTRID: "5555555555", title: "Yeni" }, [["Eğitim", 5]]), invoice("01/06/2024", { title: "Acme" })];
    const candidates = collectImportCandidates(scanned, saved, [], rules);
    let id = 0;
    const merged = applyImportSelection({ customers: saved, services: [] }, candidates, rules, {
      newId: () => `n${++id}`,
      dueDateOf: (ettn) => (ettn === scanned[0]!.ettn ? "02/07/2024" : undefined),
    });
    expect(merged.customers.map((c) => c.id)).toEqual(["c0", "n1"]);
    expect(merged.customers[1]).toMatchObject({
      title: "Yeni",
      defaults: {
        date: "02/06/2024",
        pdfLanguage: "tr",
        form: { invoiceSettings: { istisnaCode: "302" }, advancedFields: { dueDate: "02/07/2024" }, items: [{ id: "0" }] },
      },
    });
    expect(merged.services).toEqual([expect.objectContaining({ id: "n2", name: "Eğitim", currency: "TRY" })]);

    const onlyExisting = { customers: candidates.customers.filter((c) => c.existing), services: [] };
    const unchanged = applyImportSelection({ customers: saved, services: [] }, onlyExisting, rules, { newId: () => "x" });
    expect(unchanged).toEqual({ customers: saved, services: [] });
  });
});
