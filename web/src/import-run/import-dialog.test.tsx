import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { PortalInvoice } from "../invoice/invoice-shapes";
import { collectImportCandidates } from "../import/candidates";
import type { ScannedInvoice } from "../import/scan";
import { BLANK_RECIPIENT, type Entity } from "../records";
import { CandidateList } from "./candidate-list";
import { addChosenRecords } from "./import-dialog";
import { importPeriodHint, importProgressLabel } from "./texts";

function invoice(ettn: string, taxIDOrTRID: string, title: string, line: string): ScannedInvoice<PortalInvoice> {
  return {
    date: "05/06/2024",
    ettn,
    detail: {
      recipient: { ...BLANK_RECIPIENT, taxIDOrTRID, title, country: "Türkiye" },
      settings: { currency: "TRY", currencyRate: "", invoiceType: "SATIS" },
      items: [
        { name: line, quantity: 1, unitPrice: 100, VATRate: 20, unitType: "C62", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "" },
      ],
      note: "",
      subtotal: 0,
      vat: 0,
      total: 0,
    },
  };
}

function fakeStore(entity: Entity) {
  let ids = 0;
  const state = { entity };
  return {
    state,
    newId: () => `n${++ids}`,
    saveEntity(id: string, updater: (e: Entity) => Entity) {
      if (id === state.entity.id) state.entity = updater(state.entity);
      return null;
    },
  };
}

const company = { id: "c1", name: "Ana şirket", savedRecipients: [], savedItems: [] } as unknown as Entity;

describe("adding the chosen records", () => {
  it("counts what the newest state really gained, not what the dialog showed", () => {
    const scanned = [invoice("e1", "1234567890", "Acme", "Danışmanlık"), invoice("e2", "10000000146", "Ayşe Yılmaz", "Eğitim")];
    const shown = collectImportCandidates(scanned, [], []);
    expect(shown.customers.filter((c) => !c.existing)).toHaveLength(2);
    const store = fakeStore(company);
    // While the dialog was open an invoice to Acme saved that customer and its service.
    store.state.entity = {
      ...company,
      savedRecipients: [{ ...BLANK_RECIPIENT, id: "x", taxIDOrTRID: "1234567890", title: "Acme" }],
      savedItems: [{ id: "y", name: "Danışmanlık", quantity: 1, unitPrice: 90, VATRate: 20, unitType: "C62", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "" }],
    };
    expect(addChosenRecords(store, "c1", shown)).toEqual({ customers: 1, services: 1 });
    expect(store.state.entity.savedRecipients.map((c) => c.title)).toEqual(["Acme", "Ayşe Yılmaz"]);
    expect(store.state.entity.savedItems.map((s) => s.name)).toEqual(["Danışmanlık", "Eğitim"]);
  });
});

describe("import texts", () => {
  it.each([
    [null, "GİB’e bağlanılıyor…", undefined],
    [{ done: 3, total: 13, phase: "weeks" as const }, "Faturalar taranıyor…", "3/13 hafta"],
    [{ done: 1, total: 1200, phase: "details" as const }, "Fatura ayrıntıları alınıyor…", "1/1.200 fatura"],
    [{ done: 2, total: 5, phase: "details" as const, wait: { attempt: 2, seconds: 60 } }, "GİB yoğun, 60 saniye sonra tekrar denenecek (2/3)", "2/5 fatura"],
  ])("progress %j", (progress, label, valueText) => {
    expect(importProgressLabel(progress)).toEqual(valueText === undefined ? { label } : { label, valueText });
  });

  it("names the weeks of a period and warns that two years take minutes", () => {
    const today = new Date(2024, 2, 31);
    expect(importPeriodHint("3-ay", today)).toContain(": 13 hafta sırayla taranır");
    expect(importPeriodHint("3-ay", today)).not.toContain("2 yıl");
    expect(importPeriodHint("2-yil", today)).toContain("okunur. 2 yıl birkaç dakika sürer. Taslaklar");
  });
});

describe("CandidateList", () => {
  it("counts only enabled rows and marks saved ones", () => {
    render(
      <CandidateList
        title="Müşteriler"
        rows={[
          { key: "a", title: "Acme", secondLine: "VKN 1234567890", trailing: "2 fatura", disabled: false },
          { key: "b", title: "Beta", secondLine: "VKN 1111111111", trailing: "1 fatura", disabled: true },
        ]}
        chosen={new Set(["a", "b"])}
        onChange={() => {}}
      />,
    );
    expect(screen.getByText("1/1 seçili")).toBeTruthy();
    expect(screen.getByText("Zaten kayıtlı")).toBeTruthy();
  });
});
