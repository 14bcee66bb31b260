import { describe, expect, it } from "vitest";
import {
  BLANK_ADVANCED_FIELDS,
  BLANK_RECIPIENT,
  createBlankInvoiceForm,
  createBlankItem,
  DEFAULT_INVOICE_SETTINGS,
  entityDefaultName,
  newEntity,
  newId,
} from "./index.ts";

describe("blank records", () => {
  it.each([
    [0, "Ana şirket"],
    [1, "Şirket 2"],
    [4, "Şirket 5"],
  ])("company %i is named %j", (index, name) => {
    expect(entityDefaultName(index)).toBe(name);
  });

  it("gives every blank form its own ids and copies of the constants", () => {
    const a = createBlankInvoiceForm(newId);
    const b = createBlankInvoiceForm(newId);
    const everyId = [a.recipient.id, b.recipient.id, a.items[0]?.id, b.items[0]?.id];
    expect(new Set(everyId).size).toBe(4);
    expect(a.invoiceSettings).not.toBe(DEFAULT_INVOICE_SETTINGS);
    expect(a.advancedFields).toEqual(BLANK_ADVANCED_FIELDS);
    expect(a.advancedFields).not.toBe(BLANK_ADVANCED_FIELDS);
    expect({ ...a.recipient, id: "" }).toEqual(BLANK_RECIPIENT);
    a.advancedFields.manualDate = "01/01/2026";
    expect(BLANK_ADVANCED_FIELDS.manualDate).toBe("");
  });

  it("builds a blank line and a new company", () => {
    expect(createBlankItem(() => "x")).toEqual({
      id: "x",
      name: "",
      quantity: 1,
      unitPrice: 0,
      VATRate: 20,
      unitType: "C62",
      discountRate: 0,
      discountAmount: 0,
      discountReason: "",
      gtip: "",
    });
    const entity = newEntity(0, () => "e1");
    expect(entity).toEqual({
      id: "e1",
      name: "Ana şirket",
      creds: { username: "" },
      companyInfo: expect.objectContaining({ name: "", iban: "" }),
      savedRecipients: [],
      savedItems: [],
    });
    expect(Object.keys(entity.creds)).toEqual(["username"]);
    expect(Object.keys(entity.companyInfo)).toHaveLength(11);
    expect(newId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});
