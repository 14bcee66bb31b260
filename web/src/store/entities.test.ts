import { describe, expect, it } from "vitest";

import { BLANK_COMPANY_INFO } from "../records";
import { loadEntities, normalizeGibCredentials } from "./entities";
import { legacyEntityIds } from "./migrations";
import { backupKey } from "./storage";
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
    expect(first!.companyInfo).toEqual({ name: "Ltd" });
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
        savedRecipients: [{ id: "r1", country: "Türkiye" }],
        savedItems: [{ id: "i1", name: "Hizmet" }],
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
