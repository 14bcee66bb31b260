import { describe, expect, it } from "vitest";
import { fromPortalDetail, type PortalInvoice } from "../invoice/invoice-shapes";
import { BLANK_RECIPIENT, type Customer, type RecipientFields } from "../records";
import { applyImportSelection, collectImportCandidates } from "./candidates";
import type { ScannedInvoice } from "./scan";

const EXPORT_NOTE =
  "302 - 11/1-a Hizmet ihracatı. Bu fatura 3065 sayılı KDV Kanunu'nun 11/1-a maddesi uyarınca hizmet ihracatı kapsamında KDV'den istisnadır.";

let serial = 0;
function invoice(
  date: string,
  recipient: Partial<RecipientFields>,
  lines: [string, number][] = [],
  currency = "TRY",
): ScannedInvoice<PortalInvoice> {
  serial += 1;
  return {
    date,
    ettn: `e${serial}`,
    detail: {
      recipient: { ...BLANK_RECIPIENT, taxIDOrTRID: "1234567890", country: "Türkiye", ...recipient },
      settings: { currency, currencyRate: "", invoiceType: "ISTISNA" },
      items: lines.map(([name, unitPrice]) => ({
        name, quantity: 1, unitPrice, VATRate: 20, unitType: "C62", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "",
      })),
      note: EXPORT_NOTE,
      subtotal: 0,
      vat: 0,
      total: 0,
    },
  };
}

const customer = (over: Partial<Customer>): Customer => ({ ...BLANK_RECIPIENT, id: "c", ...over });

describe("candidates", () => {
  it("leaves out lines with a value below zero, as the portal returns them, and counts them", () => {
    const row = (malHizmet: string, miktar: string, birimFiyat: string, kdvOrani: string, iskontoOrani = "0") => ({
      malHizmet, miktar, birimFiyat, kdvOrani, iskontoOrani, birim: "C62", iskontoTutari: "0",
    });
    const detail = fromPortalDetail({
      aliciUnvan: "Acme", vknTckn: "1234567890", paraBirimi: "TRY",
      malHizmetTable: [
        row("İade", "-3", "-100", "-20"),
        row("Eksi miktar", "-1", "100", "20"),
        row("Eksi fiyat", "1", "-100", "20"),
        row("Eksi KDV", "1", "100", "-20"),
        row("Eksi iskonto", "1", "100", "20", "-5"),
        row("Danışmanlık", "2", "100", "20"),
      ],
    });
    const found = collectImportCandidates([{ date: "01/06/2024", ettn: "n1", detail }], [], []);
    expect(found.services.map((c) => [c.service.name, c.service.unitPrice, c.service.VATRate])).toEqual([["Danışmanlık", 100, 20]]);
    expect(found.negativeLines).toBe(5);
    expect(found.customers).toHaveLength(1);
    expect(collectImportCandidates([invoice("01/06/2024", {}, [["Eğitim", 5]])], [], []).negativeLines).toBeUndefined();
  });

  it("groups by tax number and takes the newest invoice's data", () => {
    const { customers } = collectImportCandidates(
      [invoice("05/06/2024", { title: "Acme Yeni" }), invoice("01/06/2024", { title: "Acme Eski" })],
      [],
      [],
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
    const fresh = collectImportCandidates(scanned, [], []).services;
    expect(fresh.map((s) => [s.key, s.service.unitPrice])).toEqual([
      ["DANIŞMANLIK:C62:EUR", 50],
      ["DANIŞMANLIK:C62:TRY", 150],
      ["EĞİTİM:C62:TRY", 5],
    ]);
    const saved = collectImportCandidates(scanned, [], [{ name: "DANIŞMANLIK" }]).services;
    expect(saved.map((s) => [s.key, s.existing])).toEqual([
      ["EĞİTİM:C62:TRY", false],
      ["DANIŞMANLIK:C62:EUR", true],
      ["DANIŞMANLIK:C62:TRY", true],
    ]);
  });
});

describe("merge", () => {
  it("adds chosen new customers with learned defaults and services, and leaves existing ones alone", () => {
    const saved = [customer({ id: "c0", taxIDOrTRID: "1234567890", title: "Acme" })];
    const scanned = [
      invoice("02/06/2024", { taxIDOrTRID: "5555555555", title: "Yeni" }, [["Eğitim", 5]]),
      invoice("01/06/2024", { title: "Acme" }),
    ];
    const candidates = collectImportCandidates(scanned, saved, []);
    let id = 0;
    const merged = applyImportSelection({ customers: saved, services: [] }, candidates, {
      newId: () => `n${++id}`,
      dueDateOf: (ettn) => (ettn === scanned[0]!.ettn ? "02/07/2024" : undefined),
    });
    expect(merged.customers.map((c) => c.id)).toEqual(["c0", "n1"]);
    expect(merged.customers[1]).toMatchObject({
      title: "Yeni",
      invoiceType: "ISTISNA",
      istisnaCode: "302",
      dueDays: 30,
      VATRate: 20,
      lastInvoicedAt: new Date(2024, 5, 2).toISOString(),
    });
    expect(merged.services).toEqual([expect.objectContaining({ id: "n2", name: "Eğitim", currency: "TRY" })]);

    const acme = (date: string, country: string, fullAddress: string) =>
      invoice(date, { taxIDOrTRID: "2222222222", title: "Acme GmbH", country, fullAddress });
    const abroad = [acme("01/06/2024", "Almanya", "Berlin"), acme("02/06/2024", "Fransa", "Paris")];
    const both = applyImportSelection({ customers: [], services: [] }, collectImportCandidates(abroad, [], []), { newId: () => `a${++id}` });
    expect(both.customers.map((c) => [c.country, c.fullAddress])).toEqual([
      ["Fransa", "Paris"],
      ["Almanya", "Berlin"],
    ]);
    const withSaved = collectImportCandidates(abroad, [both.customers[1]!], []).customers;
    expect(withSaved.map((c) => [c.key, c.existing])).toEqual([
      ["2222222222:ACME GMBH:Fransa", false],
      ["2222222222:ACME GMBH:Almanya", true],
    ]);

    const onlyExisting = { customers: candidates.customers.filter((c) => c.existing), services: [] };
    expect(applyImportSelection({ customers: saved, services: [] }, onlyExisting, { newId: () => "x" })).toEqual({
      customers: saved,
      services: [],
    });
  });
});
