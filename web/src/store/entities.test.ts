import { describe, expect, it, vi } from "vitest";

import { applyCustomerToForm, customerDisplayName, sortByLastInvoiced } from "../invoice/customers";
import { customerView } from "../mcp/tools/customer-view";
import { BLANK_COMPANY_INFO, createBlankInvoiceForm, type Customer } from "../records";
import { loadEntities, normalizeGibCredentials } from "./entities";
import { legacyEntityIds } from "./migrations";
import { backupKey, writeJson } from "./storage";
import { storageWith } from "./fakes.test-support";

const ids = () => {
  let n = 0;
  return () => `id-${++n}`;
};

const BLANK_INFO = { ...BLANK_COMPANY_INFO };

describe("loadEntities", () => {
  it("normalises stored companies in member order", () => {
    const storage = storageWith({
      "fatura-entities": [
        {
          id: "a",
          name: "Kendi",
          extra: 1,
          creds: { username: "4840", password: "pw" },
          companyInfo: { name: "Ltd" },
          savedItems: [{ id: "s", name: "Danışmanlık" }],
          importOffered: 1,
          gibIdentity: { name: "N", taxID: "1", taxOffice: "O" },
          savedRecipients: [{ id: "c", country: "Almanya", taxIDOrTRID: "1" }],
        },
        { id: "", name: "", creds: { password: 4 }, importOffered: false },
      ],
    });
    const [first, second] = loadEntities(storage, ids());
    expect(Object.keys(first!)).toEqual([
      "id",
      "name",
      "creds",
      "companyInfo",
      "importOffered",
      "gibIdentity",
      "savedRecipients",
      "savedItems",
    ]);
    expect(first).toMatchObject({ id: "a", name: "Kendi", creds: { username: "4840", password: "pw" }, importOffered: true });
    expect(first!.companyInfo).toEqual({ ...BLANK_INFO, name: "Ltd" });
    expect(second).toEqual({
      id: "id-1",
      name: "Şirket 2",
      creds: { username: "" },
      companyInfo: BLANK_INFO,
      savedRecipients: [],
      savedItems: [],
    });
  });

  it("skips stored elements that are not companies and keeps the stored text", () => {
    const text = '[null,{"id":"a","name":"A"},7,"x",[],{"id":"b"}]';
    const storage = storageWith({ "fatura-entities": text });
    const list = loadEntities(storage, ids());
    expect(list.map((e) => [e.id, e.name])).toEqual([
      ["a", "A"],
      ["b", "Şirket 2"],
    ]);
    expect(storage.getItem(backupKey("fatura-entities", text))).toBe(text);
  });

  it("skips non-object customers and services", () => {
    const storage = storageWith({ "fatura-entities": [{ id: "a", savedRecipients: [null, { id: "c" }], savedItems: [null] }] });
    const [entity] = loadEntities(storage, ids());
    expect(entity!.savedRecipients.map((c) => c.id)).toEqual(["c"]);
    expect(entity!.savedItems).toEqual([]);
  });

  it.each([
    ["missing", {}],
    ["an empty array", { "fatura-entities": [] }],
    ["null", { "fatura-entities": "null" }],
    ["an array of nulls only", { "fatura-entities": "[null]" }],
  ])("builds one company from the keys of earlier versions when the list is %s", (_name, values) => {
    const storage = storageWith({
      ...values,
      "fatura-creds": { username: "111", password: "old" },
      "fatura-company-info": { ...BLANK_INFO, name: "Eski" },
      "fatura-saved-recipients": [{ id: "r1", country: "Türkiye" }],
      "fatura-saved-items": [{ id: "i1", name: "Hizmet" }],
    });
    expect(loadEntities(storage, ids())).toEqual([
      {
        id: "id-1",
        name: "Ana şirket",
        creds: { username: "111", password: "old" },
        companyInfo: { ...BLANK_INFO, name: "Eski" },
        savedRecipients: [expect.objectContaining({ id: "r1", country: "Türkiye", title: "" })],
        savedItems: [expect.objectContaining({ id: "i1", name: "Hizmet", unitType: "C62" })],
      },
    ]);
  });

  it("a fresh installation starts with one blank company", () => {
    expect(loadEntities(storageWith({}), ids())).toEqual([
      { id: "id-1", name: "Ana şirket", creds: { username: "" }, companyInfo: BLANK_INFO, savedRecipients: [], savedItems: [] },
    ]);
  });

  it("keeps unparsable text under a backup key and starts as if nothing were stored", () => {
    const text = '[{"id":"a","name":"Yarım';
    const storage = storageWith({ "fatura-entities": text });
    expect(loadEntities(storage, ids()).map((e) => e.name)).toEqual(["Ana şirket"]);
    expect(storage.getItem(backupKey("fatura-entities", text))).toBe(text);
    loadEntities(storage, ids());
    expect(storage.length).toBe(2);
  });
});

describe("stored records of an older shape", () => {
  const customer = {
    id: "c1",
    taxIDOrTRID: "2222222222",
    taxOffice: "Yurt dışı",
    title: "Acme GmbH",
    name: "Hans",
    surname: "Maier",
    fullAddress: "Hauptstraße 1",
    country: "Almanya",
    city: "Berlin",
    district: "Mitte",
    currency: "EUR",
    dueDays: 30,
    invoiceType: "ISTISNA",
    istisnaCode: "302",
    pdfLanguage: "en",
    VATRate: 0,
    lastInvoicedAt: "2026-01-15T09:30:00.000Z",
  };
  const service = {
    id: "s1",
    name: "Danışmanlık",
    quantity: 2,
    unitPrice: 1500,
    VATRate: 10,
    unitType: "HUR",
    discountRate: 5,
    discountAmount: 150,
    discountReason: "Sadakat",
    gtip: "1234",
    currency: "EUR",
  };
  const info = {
    ...Object.fromEntries(Object.keys(BLANK_INFO).map((key) => [key, `${key} değeri`])),
    logo: "data:image/png;base64,AAAA",
    pdfStyle: "minimal",
  };
  // What each member becomes when it is missing; the id is made anew.
  const customerBlank: Record<string, unknown> = {
    ...Object.fromEntries(Object.entries(customer).map(([key, value]) => [key, typeof value === "string" ? "" : undefined])),
    id: "id-1",
  };
  for (const key of ["currency", "invoiceType", "istisnaCode", "pdfLanguage", "lastInvoicedAt"]) customerBlank[key] = undefined;
  const serviceBlank: Record<string, unknown> = {
    id: "id-1",
    name: "",
    quantity: 1,
    unitPrice: 0,
    VATRate: 20,
    unitType: "C62",
    discountRate: 0,
    discountAmount: 0,
    discountReason: "",
    gtip: "",
    currency: undefined,
  };
  const infoBlank: Record<string, unknown> = { ...BLANK_INFO, logo: undefined, pdfStyle: undefined };

  function without(record: Record<string, unknown>, key: string): Record<string, unknown> {
    const { [key]: _, ...rest } = record;
    return rest;
  }
  function expected(full: Record<string, unknown>, blank: Record<string, unknown>, key: string) {
    const result: Record<string, unknown> = { ...full, [key]: blank[key] };
    if (result[key] === undefined) delete result[key];
    return result;
  }
  function load(entity: Record<string, unknown>) {
    return loadEntities(storageWith({ "fatura-entities": [{ id: "e", name: "E", ...entity }] }), ids())[0]!;
  }
  function usable(saved: Customer) {
    applyCustomerToForm(createBlankInvoiceForm(ids()), saved, new Date(2026, 0, 15));
    customerView(saved);
    customerDisplayName(saved);
    sortByLastInvoiced([saved, saved]);
  }

  const cases = [
    ...Object.keys(customer).map((key) => ["customer", key] as const),
    ...Object.keys(service).map((key) => ["service", key] as const),
    ...Object.keys(info).map((key) => ["company", key] as const),
  ];

  it.each(cases)("a stored %s without %s comes back whole, keeping every other value", (kind, key) => {
    if (kind === "customer") {
      const [loaded] = load({ savedRecipients: [without(customer, key)] }).savedRecipients;
      expect(loaded).toEqual(expected(customer, customerBlank, key));
      usable(loaded!);
    } else if (kind === "service") {
      // A customer in euros fills a missing service currency, as for services of before currencies.
      const [loaded] = load({ savedItems: [without(service, key)] }).savedItems;
      expect(loaded).toEqual(expected(service, serviceBlank, key));
    } else {
      expect(load({ companyInfo: without(info, key) }).companyInfo).toEqual(expected(info, infoBlank, key));
    }
  });

  it("values of another type take the default, and members of a newer version stay", () => {
    const entity = load({
      companyInfo: { name: 5, logo: 7, pdfStyle: "fancy", later: { kept: true } },
      savedRecipients: [{ id: 9, title: null, taxIDOrTRID: 1234567890, dueDays: -1, pdfLanguage: "de", later: 1 }],
      savedItems: [{ name: ["x"], quantity: "3", unitPrice: Number.NaN, VATRate: "yirmi", currency: "" }],
    });
    expect(entity.companyInfo).toEqual({ ...BLANK_INFO, name: "5", later: { kept: true } });
    expect(entity.savedRecipients[0]).toEqual({ ...customerBlank, id: "9", taxIDOrTRID: "1234567890", later: 1 });
    expect(entity.savedItems[0]).toEqual({ ...serviceBlank, quantity: 3 });
    usable(entity.savedRecipients[0]!);
  });
});

describe("a stored company list of the wrong shape", () => {
  it.each([
    ["an object", '{"id":"a","name":"Bir"}'],
    ["a number", "42"],
    ["a text", '"Ana şirket"'],
    ["a list with a customer list that is an object", '[{"id":"a","savedRecipients":{"c":{"id":"c"}}}]'],
  ])("%s is kept under a backup key before the normalised list is written", (_name, text) => {
    const storage = storageWith({ "fatura-entities": text });
    loadEntities(storage, ids());
    expect(storage.getItem(backupKey("fatura-entities", text))).toBe(text);
  });

  it("is not written over while its backup does not fit", () => {
    const text = JSON.stringify({ id: "a", name: "z".repeat(40) });
    const storage = storageWith({ "fatura-entities": text }, 120);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const entities = loadEntities(storage, ids());
    expect(() => writeJson(storage, "fatura-entities", entities)).toThrow("could not be backed up");
    expect(storage.getItem("fatura-entities")).toBe(text);
    storage.limit = 1000;
    writeJson(storage, "fatura-entities", entities);
    expect(storage.getItem(backupKey("fatura-entities", text))).toBe(text);
  });
});

describe("normalizeGibCredentials", () => {
  it.each([
    [undefined, { username: "" }],
    [null, { username: "" }],
    [{ username: 5 }, { username: "" }],
    [{ username: "4840", password: "" }, { username: "4840", password: "" }],
    [{ username: "4840", password: 1 }, { username: "4840" }],
  ])("%j gives %j", (value, creds) => {
    expect(normalizeGibCredentials(value)).toEqual(creds);
  });
});

describe("legacyEntityIds", () => {
  it("gives the non-empty text ids of the stored list", () => {
    const storage = storageWith({ "fatura-entities": [{ id: "a" }, null, { id: "" }, { id: 3 }, { name: "x" }, { id: "b" }] });
    expect(legacyEntityIds(storage)).toEqual(["a", "b"]);
    expect(legacyEntityIds(storageWith({ "fatura-entities": "{}" }))).toEqual([]);
  });
});
