import { describe, expect, it, vi } from "vitest";

import { BLANK_COMPANY_INFO, type Entity } from "../records";
import { createSecretVault } from "./secret-vault";
import { createStoreState } from "./store-state";
import { LimitedStorage, storageWith } from "./fakes.test-support";

const company = (id: string, username = "", extra: Partial<Entity> = {}): Entity => ({
  id,
  name: `Şirket ${id}`,
  creds: { username },
  companyInfo: { ...BLANK_COMPANY_INFO },
  savedRecipients: [],
  savedItems: [],
  ...extra,
});

function memoryVault(text: string | null = '{"v":1,"gibPasswords":{}}') {
  const writes: string[] = [];
  let failWrites = 0;
  const vault = createSecretVault({
    backend: {
      read: async () => text,
      write: async (json) => {
        if (failWrites > 0) {
          failWrites -= 1;
          throw "NoStorageAccess: the keyring is locked";
        }
        writes.push(json);
      },
    },
    migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
    saveDelayMs: 0,
  });
  return { vault, writes, failNextWrite: () => (failWrites += 1) };
}

function makeStore(entities: Entity[], options: { storage?: Storage; vaultText?: string; active?: string } = {}) {
  const storage = options.storage ?? new LimitedStorage();
  // As the start-up hydration leaves it.
  storage.setItem("fatura-entities", JSON.stringify(entities));
  if (options.active !== undefined) storage.setItem("fatura-active-entity-id", JSON.stringify(options.active));
  const memory = memoryVault(options.vaultText);
  let n = 0;
  const warnings: string[] = [];
  const state = createStoreState({
    startup: { migrationWarning: null, passwordSaved: {}, entities },
    vault: memory.vault,
    storage,
    makeId: () => `new-${++n}`,
    today: () => new Date(2026, 1, 10),
    warn: (text) => warnings.push(text),
  });
  return { state, store: () => state.getApi(), storage, warnings, ...memory };
}

const storedList = (storage: Storage) => JSON.parse(storage.getItem("fatura-entities")!) as Entity[];

describe("companies", () => {
  it("a stored active id that names no company yields the first company, and that id is stored", () => {
    const { store, storage } = makeStore([company("a"), company("b")], { active: "gone" });
    expect(store().activeEntityId).toBe("a");
    expect(storage.getItem("fatura-active-entity-id")).toBe('"a"');
  });

  it("creates, renames and deletes", () => {
    const { store, storage } = makeStore([company("a"), company("b")], { active: "b" });
    store().createEntity();
    const created = store().activeEntityId;
    expect(store().entities.map((e) => e.id)).toEqual(["a", "b", created]);
    expect(store().activeEntity.name).toBe("Şirket 3");
    store().renameEntity(created, "   ");
    expect(store().activeEntity.name).toBe("Şirket 3");
    store().renameEntity("a", "  Yeni ad ");
    expect(store().entities[0]!.name).toBe("Yeni ad");
    store().deleteEntity(created);
    expect(store().activeEntityId).toBe("a");
    expect(storedList(storage).map((e) => e.id)).toEqual(["a", "b"]);
    expect(storage.getItem("fatura-active-entity-id")).toBe('"a"');
  });

  it("deleting the only company changes nothing and keeps its password", async () => {
    const { store, writes } = makeStore([company("a")], { vaultText: '{"v":1,"gibPasswords":{"a":"p"}}' });
    const before = store();
    before.deleteEntity("a");
    await store().flushCredentials();
    expect(store()).toBe(before);
    expect(writes).toEqual([]);
  });

  it("a deleted company's password leaves the vault; a failure is a warning and the company goes all the same", async () => {
    const { store, writes, failNextWrite, warnings, vault } = makeStore([company("a"), company("b")], {
      vaultText: '{"v":1,"gibPasswords":{"a":"p","b":"q"}}',
    });
    await vault.load();
    failNextWrite();
    store().deleteEntity("a");
    await vi.waitFor(() => expect(warnings).toHaveLength(1));
    expect(warnings[0]).toMatch(/^Silinen şirketin GİB şifresi anahtarlıktan kaldırılamadı\. Sistemin anahtarlığı/);
    expect(store().entities.map((e) => e.id)).toEqual(["b"]);
    await store().flushCredentials();
    expect(writes).toEqual(['{"v":1,"gibPasswords":{"b":"q"}}']);
  });

  it("setters of the active company change the company active when the store object was made", () => {
    const { store } = makeStore([company("a"), company("b")]);
    const before = store();
    before.setActiveEntityId("b");
    before.setCompanyInfo((info) => ({ ...info, name: "A Ltd" }));
    expect(store().entities.map((e) => e.companyInfo.name)).toEqual(["A Ltd", ""]);
    store().setSavedRecipients([{ id: "c" } as never]);
    expect(store().entities[1]!.savedRecipients).toHaveLength(1);
  });

  it("marks the import offered, keeping the lists the last members", () => {
    const { store } = makeStore([company("a")]);
    store().markImportOffered("a");
    expect(Object.keys(store().activeEntity).slice(-3)).toEqual(["importOffered", "savedRecipients", "savedItems"]);
  });
});

describe("credentials", () => {
  const identity = { name: "N", taxID: "1", taxOffice: "O" };

  it.each([
    ["only spaces around it keeps the identity", " 4840 ", true],
    ["another code removes it", "4841", false],
  ])("changing the user code by %s", async (_name, username, kept) => {
    const { store } = makeStore([company("a", "4840", { gibIdentity: identity })]);
    await store().setCredentials("a", { username });
    expect(store().activeEntity.creds.username).toBe(username);
    expect("gibIdentity" in store().activeEntity).toBe(kept);
  });

  it("a saved password counts as saved once the keyring holds it, and strips a plaintext one", async () => {
    const { store, writes } = makeStore([company("a", "4840", { creds: { username: "4840", password: "old" } })]);
    expect(store().hasCredentials).toBe(true);
    await store().setCredentials("a", { password: "new" });
    expect(writes).toEqual(['{"v":1,"gibPasswords":{"a":"new"}}']);
    expect(store().creds).toEqual({ username: "4840", hasPassword: true });
    expect(store().activeEntity.creds).toEqual({ username: "4840" });
    expect(await store().getCredentials("a")).toEqual({ username: "4840", password: "new" });
  });

  it("a failed password write is reported and not shown as saved; flush stores it later", async () => {
    const { store, failNextWrite, writes } = makeStore([company("a", "4840")]);
    failNextWrite();
    await expect(store().setCredentials("a", { password: "pw" })).rejects.toThrow(
      "GİB şifresi anahtarlığa kaydedilemedi. Sistemin anahtarlığı erişime izin vermedi ya da yanıt vermedi.",
    );
    expect(store().creds.hasPassword).toBe(false);
    expect(store().hasCredentials).toBe(true);
    await store().flushCredentials();
    expect(writes).toEqual(['{"v":1,"gibPasswords":{"a":"pw"}}']);
  });

  it("getCredentials uses the newest user code and fails for an unknown company", async () => {
    const { store } = makeStore([company("a", "1")], { vaultText: '{"v":1,"gibPasswords":{"a":"p"}}' });
    const asked = store().getCredentials("a");
    store().updateEntity("a", (e) => ({ ...e, creds: { username: "2" } }));
    expect(await asked).toEqual({ username: "2", password: "p" });
    await expect(store().getCredentials("x")).rejects.toThrow("Şirket bulunamadı");
    expect(store().hasCredentialsFor("x")).toBe(false);
  });

  it("deleteCredentials empties the user code and removes the password", async () => {
    const { store, writes } = makeStore([company("a", "1")], { vaultText: '{"v":1,"gibPasswords":{"a":"p"}}' });
    await store().deleteCredentials("a");
    expect(store().activeEntity.creds).toEqual({ username: "" });
    expect(writes).toEqual(['{"v":1,"gibPasswords":{}}']);
    expect(store().hasCredentials).toBe(false);
  });
});

describe("a full local storage", () => {
  const logo = (size: number) => "data:image/png;base64," + "A".repeat(size);

  it("frees the invoice week cache and stores the list", () => {
    const storage = storageWith({ "korvane-invoice-weeks:4840": "x".repeat(3000) }, 5000);
    const { store } = makeStore([company("a")], { storage });
    store().setCompanyInfo((info) => ({ ...info, logo: logo(3000) }));
    expect(store().storageError).toBeNull();
    expect(storage.getItem("korvane-invoice-weeks:4840")).toBeNull();
    expect(storedList(storage)[0]!.companyInfo.logo).toHaveLength(3022);
  });

  it("keeps the data in memory with a lasting error, and stores it with the next change once there is room", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const storage = storageWith({}, 2000);
    const { store } = makeStore([company("a")], { storage });
    store().setCompanyInfo((info) => ({ ...info, logo: logo(3000) }));
    expect(store().storageError).toMatch(/^Şirket bilgileri bu bilgisayara kaydedilemedi/);
    expect(store().companyInfo.logo).toHaveLength(3022);
    store().renameEntity("a", "Hâlâ");
    expect(store().storageError).not.toBeNull();
    expect(storedList(storage)[0]!.name).toBe("Şirket a");

    storage.limit = 10_000;
    store().renameEntity("a", "Yer açıldı");
    expect(store().storageError).toBeNull();
    expect(storedList(storage)[0]).toMatchObject({ name: "Yer açıldı", companyInfo: { logo: logo(3000) } });
  });

  it("names the companies whose logos take the room and says the changes go when the program quits", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const storage = storageWith({}, 7000);
    const { store } = makeStore([company("a"), company("b"), company("c")], { storage });
    for (const id of ["a", "b"]) store().updateEntity(id, (e) => ({ ...e, companyInfo: { ...e.companyInfo, logo: logo(2500) } }));
    expect(store().storageError).toBeNull();
    const failure = store().updateEntity("c", (e) => ({ ...e, companyInfo: { ...e.companyInfo, logo: logo(2500) } }));
    expect(failure?.error).toMatchObject({ name: "QuotaExceededError" });
    expect(store().storageError).toBe(
      "Şirket bilgileri bu bilgisayara kaydedilemedi: Korvane’ye ayrılan yer doldu. Yerin çoğunu şu şirketlerin logoları tutuyor: Şirket a, Şirket b, Şirket c; bir logoyu Ayarlar’dan kaldırmak yer açar. Yer açılana kadar değişiklikler yalnızca Korvane açıkken duruyor, Korvane’den çıkınca kaybolur.",
    );
    store().updateEntity("a", (e) => ({ ...e, companyInfo: { ...BLANK_COMPANY_INFO } }));
    expect(store().storageError).toBeNull();
    expect(storedList(storage).map((e) => Boolean(e.companyInfo.logo))).toEqual([false, true, true]);
  });

  it("saveEntity stores the change before it is made, and a change that does not fit is not made", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const storage = storageWith({}, 4000);
    const { store, state } = makeStore([company("a"), company("b")], { storage });
    const listener = vi.fn();
    state.subscribe(listener);
    expect(store().saveEntity("a", (e) => ({ ...e, companyInfo: { ...e.companyInfo, logo: logo(2500) } }))).toBeNull();
    const before = store().entities;
    const failure = store().saveEntity("b", (e) => ({ ...e, companyInfo: { ...e.companyInfo, logo: logo(2500) } }));
    expect(failure?.error).toMatchObject({ name: "QuotaExceededError" });
    expect(failure?.entities[1]!.companyInfo.logo).toHaveLength(2522);
    expect(store().entities).toBe(before);
    expect(store().storageError).toBeNull();
    expect(listener).toHaveBeenCalledTimes(1);

    // Once something else could not be stored, a stored change carries it too.
    store().updateEntity("b", (e) => ({ ...e, name: "Beklemede", companyInfo: { ...e.companyInfo, logo: logo(2000) } }));
    expect(store().storageError).not.toBeNull();
    storage.limit = 10_000;
    expect(store().saveEntity("a", (e) => ({ ...e, name: "Yer var" }))).toBeNull();
    expect(store().storageError).toBeNull();
    expect(storedList(storage).map((e) => e.name)).toEqual(["Yer var", "Beklemede"]);
  });
});

describe("the edited invoice", () => {
  it("every replacement of the whole form counts a revision", () => {
    const { store } = makeStore([company("a")]);
    expect(store()).toMatchObject({ invoiceStarted: false, invoiceFormRevision: 0, invoiceSource: null, note: "" });
    expect(store().invoiceDateRange).toEqual({ start: "01/02/2026", end: "10/02/2026" });
    store().startBlankInvoice();
    store().setNote((note) => `${note}not`);
    expect(store()).toMatchObject({ invoiceStarted: true, invoiceFormRevision: 1, note: "not" });
    const blank = store().resetInvoiceForm();
    expect(store()).toMatchObject({ invoiceStarted: false, invoiceFormRevision: 2, note: "", recipient: blank.recipient });
  });

  it("fills the form from a portal invoice with the saved customer's due days", () => {
    const customer = { id: "c", taxIDOrTRID: "1234567890", title: "Alıcı AŞ", dueDays: 30 } as never;
    const { store } = makeStore([company("a", "1", { savedRecipients: [customer] })]);
    store().loadFromGIBInvoice({
      belgeNumarasi: "GIB2026000000001",
      aliciUnvan: "Alıcı AŞ",
      vknTckn: "1234567890",
      malHizmetTable: [{ malHizmet: "Danışmanlık", miktar: 1, birimFiyat: 100, kdvOrani: 20 }],
    });
    const api = store();
    expect(api.invoiceSource).toEqual({ kind: "invoice", label: "GIB2026000000001" });
    expect(api.advancedFields).toMatchObject({ dueDate: "12/03/2026", dueDays: 30 });
    expect(api.items).toHaveLength(1);
    expect(api.items[0]!.id).toMatch(/^new-/);
    expect(api.invoiceStarted).toBe(true);
  });

  it.each([
    [{ aliciUnvan: "Alıcı" }, "Alıcı"],
    [{ belgeNumarasi: "", aliciUnvan: "" }, "GİB faturası"],
  ])("labels the source of %j as %j, with one blank line when the invoice has none", (detail, label) => {
    const { store } = makeStore([company("a")]);
    store().loadFromGIBInvoice(detail);
    expect(store().invoiceSource).toEqual({ kind: "invoice", label });
    expect(store().items).toHaveLength(1);
    expect(store().advancedFields.dueDate).toBe("");
  });
});
