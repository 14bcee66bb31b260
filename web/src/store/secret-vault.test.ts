import { invoke } from "@korvane/framework";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createNativeSecretVault } from "./secret-vault";
import { fakeKeyring, storageWith } from "./fakes.test-support";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: () => true }));

const EMPTY = '{"v":1,"gibPasswords":{}}';
const session = { baseUrl: "https://portal", cookies: ["a=1"], token: "tok" };

let keyring: ReturnType<typeof fakeKeyring>;

function vaultOver(items: Record<string, string>, entities: unknown = []) {
  keyring = fakeKeyring(items);
  vi.mocked(invoke).mockImplementation(keyring.invoke as typeof invoke);
  const storage = storageWith({ "fatura-entities": entities });
  return createNativeSecretVault(() => storage);
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("loading the vault", () => {
  it("reads a stored document once and writes nothing", async () => {
    const vault = vaultOver({ vault: '{"v":1,"gibPasswords":{"a":"pw"}}' });
    await Promise.all([vault.load(), vault.getPassword("a"), vault.getSessions()]);
    expect(await vault.getPassword("a")).toBe("pw");
    expect(vault.hasPassword("a")).toBe(true);
    expect(vault.isPasswordStored("a")).toBe(true);
    expect(keyring.commands()).toEqual(["vault_read"]);
  });

  it("on a fresh installation writes the document that holds nothing", async () => {
    const vault = vaultOver({});
    await vault.load();
    expect(keyring.writes()).toEqual([EMPTY]);
  });

  it("moves the keyring items of earlier versions and deletes them only after the new document is written", async () => {
    const vault = vaultOver(
      { "gib-password:c1": "one", "gib-password:c2": "", "gib-password:other": "x" },
      [{ id: "c1" }, null, { id: "" }, { id: "c2" }, { id: "c3" }],
    );
    await vault.load();
    expect(keyring.commands()).toEqual([
      "vault_read",
      "secret_get gib-password:c1",
      "secret_get gib-password:c2",
      "secret_get gib-password:c3",
      "vault_write",
      "secret_delete gib-password:c1",
      "secret_delete gib-password:c2",
    ]);
    expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{"c1":"one"}}');
    expect(keyring.items.has("gib-password:c1")).toBe(false);
    expect(keyring.items.get("gib-password:other")).toBe("x");
  });

  it("keeps the old items when the new document cannot be written, and moves them on the next load", async () => {
    const vault = vaultOver({ "gib-password:c1": "one" }, [{ id: "c1" }]);
    keyring.failNext("vault_write");
    await expect(vault.load()).rejects.toBe("NoStorageAccess: the keyring is locked");
    expect(keyring.items.get("gib-password:c1")).toBe("one");
    expect(vault.hasPassword("c1")).toBe(false);
    expect(await vault.getPassword("c1")).toBe("one");
    expect(keyring.items.has("gib-password:c1")).toBe(false);
  });

  it("a failed read of an old item ends the load; a failed deletion is logged and the next is tried", async () => {
    const vault = vaultOver({ "gib-password:c1": "one", "gib-password:c2": "two" }, [{ id: "c1" }, { id: "c2" }]);
    keyring.failNext("secret_get");
    await expect(vault.load()).rejects.toBeDefined();
    expect(keyring.writes()).toEqual([]);
    keyring.failNext("secret_delete", "PlatformFailure: the Secret Service reported an error: boom");
    await vault.load();
    expect(keyring.items.get("gib-password:c1")).toBe("one");
    expect(keyring.items.has("gib-password:c2")).toBe(false);
    expect(console.error).toHaveBeenCalledWith("Eski anahtarlık kaydı silinemedi.", expect.anything());
  });

  it("drops what a stored document should not hold with the next write", async () => {
    const vault = vaultOver({ vault: '{"v":1,"gibPasswords":{"a":"pw","b":""},"x":1,"gibSessions":{"u":{"token":""}}}' });
    await vault.savePasswords({ c: "new" });
    expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{"a":"pw","c":"new"}}');
  });
});

describe("writing the vault", () => {
  it("three password changes 300 ms apart make one write, 500 ms after the last, and all settle with it", async () => {
    vi.useFakeTimers();
    const vault = vaultOver({ vault: EMPTY });
    const settled: string[] = [];
    const first = vault.setPassword("a", "p").then(() => settled.push("first"));
    await vi.advanceTimersByTimeAsync(300);
    const second = vault.setPassword("a", "pa").then(() => settled.push("second"));
    await vi.advanceTimersByTimeAsync(300);
    const third = vault.setPassword("a", "pas").then(() => settled.push("third"));
    await vi.advanceTimersByTimeAsync(499);
    expect(keyring.writes()).toEqual([]);
    expect(vault.hasPassword("a")).toBe(true);
    expect(vault.isPasswordStored("a")).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await Promise.all([first, second, third]);
    expect(keyring.writes()).toEqual(['{"v":1,"gibPasswords":{"a":"pas"}}']);
    expect(settled).toEqual(["first", "second", "third"]);
    expect(vault.isPasswordStored("a")).toBe(true);
  });

  it("an immediate save writes at once and settles the scheduled password write", async () => {
    vi.useFakeTimers();
    const vault = vaultOver({ vault: EMPTY });
    const typed = vault.setPassword("a", "secret");
    await vi.advanceTimersByTimeAsync(100);
    await vault.saveSession("4840", session);
    await typed;
    expect(keyring.writes()).toEqual([
      '{"v":1,"gibPasswords":{"a":"secret"},"gibSessions":{"4840":{"baseUrl":"https://portal","cookies":["a=1"],"token":"tok"}}}',
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(keyring.writes()).toHaveLength(1);
  });

  it("flush runs the scheduled write at once", async () => {
    vi.useFakeTimers();
    const vault = vaultOver({ vault: EMPTY });
    await vault.load();
    const typed = vault.setPassword("a", "x");
    await vault.flush();
    await typed;
    expect(keyring.writes()).toEqual(['{"v":1,"gibPasswords":{"a":"x"}}']);
  });

  it("flush writes a password typed while the vault was still being read", async () => {
    vi.useFakeTimers();
    const vault = vaultOver({ vault: EMPTY });
    const typed = vault.setPassword("a", "early");
    await vault.flush();
    await typed;
    expect(keyring.writes()).toEqual(['{"v":1,"gibPasswords":{"a":"early"}}']);
  });

  it("writes nothing when the text is unchanged", async () => {
    const vault = vaultOver({ vault: '{"v":1,"gibPasswords":{"a":"x"}}' });
    await vault.savePasswords({ a: "x" });
    await vault.saveSession("u", null);
    await vault.flush();
    expect(keyring.writes()).toEqual([]);
  });

  it("a failed write fails that save alone and is made again by flush", async () => {
    const vault = vaultOver({ vault: EMPTY });
    keyring.failNext("vault_write");
    await expect(vault.savePasswords({ a: "x" })).rejects.toBe("NoStorageAccess: the keyring is locked");
    expect(vault.hasPassword("a")).toBe(true);
    expect(vault.isPasswordStored("a")).toBe(false);
    await vault.flush();
    expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{"a":"x"}}');
    expect(vault.isPasswordStored("a")).toBe(true);
  });

  it("a failed delayed write rejects every waiting call; the next save carries the password too", async () => {
    vi.useFakeTimers();
    const vault = vaultOver({ vault: EMPTY });
    keyring.failNext("vault_write");
    const typed = vault.setPassword("a", "x");
    const failure = expect(typed).rejects.toBe("NoStorageAccess: the keyring is locked");
    await vi.advanceTimersByTimeAsync(500);
    await failure;
    await vault.saveSession("u", session);
    expect(JSON.parse(keyring.items.get("vault")!).gibPasswords).toEqual({ a: "x" });
  });

  it("flush never fails, also with the keyring unreadable", async () => {
    const vault = vaultOver({});
    keyring.failNext("vault_read");
    await expect(vault.load()).rejects.toBeDefined();
    await expect(vault.flush()).resolves.toBeUndefined();
  });

  it("removes a session for null and for an invalid one, and the sessions member with the last", async () => {
    const vault = vaultOver({ vault: EMPTY });
    await vault.saveSession("u1", session);
    await vault.saveSession("u2", session);
    await vault.saveSession("u1", null);
    await vault.saveSession("u2", { baseUrl: "x", cookies: [], token: "" });
    expect(keyring.writes().at(-1)).toBe(EMPTY);
    expect(await vault.getSessions()).toEqual({});
  });

  it("an empty password removes it", async () => {
    const vault = vaultOver({ vault: '{"v":1,"gibPasswords":{"a":"x","b":"y"}}' });
    await vault.savePasswords({ a: "", c: "z" });
    await vault.deletePassword("b");
    expect(keyring.writes()).toEqual(['{"v":1,"gibPasswords":{"b":"y","c":"z"}}', '{"v":1,"gibPasswords":{"c":"z"}}']);
    expect(await vault.getPassword("a")).toBeNull();
  });
});
