import { invoke } from "@korvane/framework";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { hydrateStore } from "./hydrate";
import { createNativeSecretVault } from "./secret-vault";
import { fakeKeyring, storageWith, type LimitedStorage } from "./fakes.test-support";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: () => true }));

const MIGRATION_FAILED =
  "GİB şifresi anahtarlığa taşınamadı. Şifre silinmedi, Korvane bir sonraki açılışta yeniden dener.";

let keyring: ReturnType<typeof fakeKeyring>;

function setUp(values: Record<string, unknown>, items: Record<string, string> = {}, limit?: number) {
  keyring = fakeKeyring(items);
  vi.mocked(invoke).mockImplementation(keyring.invoke as typeof invoke);
  const storage = storageWith(values, limit);
  const vault = createNativeSecretVault(() => storage);
  return { storage, vault, hydrate: () => hydrateStore(storage, vault) };
}

const stored = (storage: LimitedStorage, key: string) => JSON.parse(storage.getItem(key)!);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("hydrateStore", () => {
  it("a fresh installation: one blank company, the empty vault document written", async () => {
    const { storage, hydrate } = setUp({});
    const startup = await hydrate();
    expect(startup.entities.map((e) => e.name)).toEqual(["Ana şirket"]);
    expect(stored(storage, "fatura-entities")[0].id).toBe(startup.entities[0]!.id);
    expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{}}');
    expect(startup).toMatchObject({ migrationWarning: null, storageError: null, passwordSaved: { [startup.entities[0]!.id]: false } });
  });

  it("moves plaintext passwords of the company list into the vault and strips them", async () => {
    const { storage, hydrate } = setUp(
      {
        "fatura-entities": [
          { id: "a", name: "A", creds: { username: "1", password: "pa" } },
          { id: "b", name: "B", creds: { username: "2", password: "" } },
          { id: "c", name: "C", creds: { username: "3" } },
        ],
      },
      { vault: '{"v":1,"gibPasswords":{"c":"pc"}}' },
    );
    const startup = await hydrate();
    expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{"a":"pa","c":"pc"}}');
    expect(stored(storage, "fatura-entities").map((e: { creds: unknown }) => e.creds)).toEqual([
      { username: "1" },
      { username: "2" },
      { username: "3" },
    ]);
    expect(startup.passwordSaved).toEqual({ a: true, b: false, c: true });
    expect(startup.entities.every((e) => !("password" in e.creds))).toBe(true);
    expect(startup.migrationWarning).toBeNull();
  });

  it("a failed move keeps the passwords where they were and warns", async () => {
    const { storage, hydrate } = setUp(
      { "fatura-entities": [{ id: "a", creds: { username: "1", password: "pa" } }, { id: "b", creds: { username: "2", password: "" } }] },
      { vault: '{"v":1,"gibPasswords":{}}' },
    );
    keyring.failNext("vault_write");
    const startup = await hydrate();
    expect(startup.migrationWarning).toBe(
      `${MIGRATION_FAILED} Sistemin anahtarlığı erişime izin vermedi ya da yanıt vermedi. Anahtarlığın kilidini aç, sonra Korvane’yi uygulama menüsünden açıp tekrar dene.`,
    );
    expect(stored(storage, "fatura-entities").map((e: { creds: unknown }) => e.creds)).toEqual([
      { username: "1", password: "pa" },
      { username: "2" },
    ]);
    expect(startup.entities[0]!.creds.password).toBe("pa");
  });

  it("data of the one-company era: built from the old keys, the password moved, the old keys kept", async () => {
    const { storage, hydrate } = setUp({
      "fatura-creds": { username: "4840", password: "eski" },
      "fatura-company-info": { name: "Eski Ltd" },
      "fatura-saved-recipients": [{ id: "r" }],
      "fatura-saved-items": [],
    });
    const startup = await hydrate();
    const [company] = startup.entities;
    expect(company).toMatchObject({ name: "Ana şirket", creds: { username: "4840" }, companyInfo: { name: "Eski Ltd" } });
    expect(JSON.parse(keyring.items.get("vault")!).gibPasswords).toEqual({ [company!.id]: "eski" });
    expect(stored(storage, "fatura-creds")).toEqual({ username: "4840" });
    expect(stored(storage, "fatura-entities")[0].creds).toEqual({ username: "4840" });
    for (const key of ["fatura-company-info", "fatura-saved-recipients", "fatura-saved-items"])
      expect(storage.getItem(key)).not.toBeNull();
  });

  it("moves the keyring items of earlier versions on the first start", async () => {
    const { hydrate } = setUp({ "fatura-entities": [{ id: "a", creds: { username: "1" } }] }, { "gib-password:a": "pa" });
    const startup = await hydrate();
    expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{"a":"pa"}}');
    expect(keyring.items.has("gib-password:a")).toBe(false);
    expect(startup.passwordSaved).toEqual({ a: true });
  });

  it("an unreadable keyring is only logged: start-up goes on with no saved passwords", async () => {
    const { hydrate } = setUp({ "fatura-entities": [{ id: "a", creds: { username: "1" } }] }, { vault: '{"v":1,"gibPasswords":{"a":"p"}}' });
    keyring.failNext("vault_read", "NoStorageAccess: no Secret Service answers on the session bus: timeout");
    const startup = await hydrate();
    expect(startup).toMatchObject({ migrationWarning: null, passwordSaved: { a: false } });
    expect(console.error).toHaveBeenCalledWith("GİB şifresi anahtarlıktan okunamadı", expect.anything());
  });

  it("does not crash on null elements and writes the list back without them", async () => {
    const { storage, hydrate } = setUp({ "fatura-entities": '[null,{"id":"a","creds":{"username":"1","password":"p"}}]' });
    const startup = await hydrate();
    expect(startup.entities.map((e) => e.id)).toEqual(["a"]);
    expect(stored(storage, "fatura-entities")).toHaveLength(1);
  });

  it("a full storage keeps the list in memory and says so", async () => {
    const big = "x".repeat(200);
    const { storage, hydrate } = setUp({ "fatura-creds": { username: "1", password: "p" }, "fatura-company-info": { name: big } }, {}, 320);
    const startup = await hydrate();
    expect(storage.getItem("fatura-entities")).toBeNull();
    expect(startup.storageError).toMatch(/^Şirket bilgileri bu bilgisayara kaydedilemedi/);
    expect(startup.entities[0]).toMatchObject({ creds: { username: "1", password: "p" }, companyInfo: { name: big } });
  });
});
