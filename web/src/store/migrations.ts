// One-time moves of portal passwords kept by earlier versions: plaintext ones in the company list,
// and keyring items of one password each, into the vault document.
import { OLD_KEYCHAIN_ITEM_TEXT, logStoreError } from "./errors.ts";
import { ENTITIES_KEY, LEGACY_CREDS_KEY, isRecord, readJson, writeJson } from "./storage.ts";
import type { KeychainAccess, PlaintextMigrationResult, SecretVault, VaultMigration } from "./types.ts";

export function legacyPasswordKey(id: string): string {
  return `gib-password:${id}`;
}

/** The non-empty ids of the stored company list, in its order. */
export function legacyEntityIds(storage: Storage): string[] {
  const stored = readJson(storage, ENTITIES_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.flatMap((item) => (isRecord(item) && typeof item.id === "string" && item.id !== "" ? [item.id] : []));
}

export async function migrateKeychainPasswords(keychain: KeychainAccess, storage: Storage): Promise<VaultMigration> {
  const found: string[] = [];
  const passwords: [string, string][] = [];
  for (const id of legacyEntityIds(storage)) {
    const key = legacyPasswordKey(id);
    const value = await keychain.get(key);
    if (value === null) continue;
    found.push(key);
    if (value !== "") passwords.push([id, value]);
  }
  return {
    data: { v: 1, gibPasswords: Object.fromEntries(passwords) },
    async cleanup() {
      for (const key of found) {
        try {
          await keychain.delete(key);
        } catch (error) {
          logStoreError(OLD_KEYCHAIN_ITEM_TEXT, error);
        }
      }
    },
  };
}

type StoredCompany = Record<string, unknown> & { id: string; creds: Record<string, unknown> };

export async function migratePlaintextPasswords(
  storage: Storage,
  vault: Pick<SecretVault, "savePasswords">,
): Promise<PlaintextMigrationResult> {
  const stored = readJson(storage, ENTITIES_KEY);
  if (!Array.isArray(stored) || stored.length === 0) return { migrated: 0, failed: 0 };

  const candidates = stored.filter(
    (item): item is StoredCompany =>
      isRecord(item) &&
      typeof item.id === "string" &&
      item.id !== "" &&
      isRecord(item.creds) &&
      Object.hasOwn(item.creds, "password"),
  );
  const moving = candidates.filter(({ creds }) => typeof creds.password === "string" && creds.password !== "");

  const result: PlaintextMigrationResult = { migrated: 0, failed: 0 };
  if (moving.length > 0) {
    try {
      await vault.savePasswords(Object.fromEntries(moving.map(({ id, creds }) => [id, creds.password as string])));
      result.migrated = moving.length;
    } catch (error) {
      result.failed = moving.length;
      result.error = error;
    }
  }

  const stripped = result.failed > 0 ? candidates.filter((item) => !moving.includes(item)) : candidates;
  for (const item of stripped) delete item.creds.password;
  if (stripped.length > 0) writeJson(storage, ENTITIES_KEY, stored);

  const legacy = readJson(storage, LEGACY_CREDS_KEY);
  if (isRecord(legacy) && Object.hasOwn(legacy, "password")) {
    delete legacy.password;
    writeJson(storage, LEGACY_CREDS_KEY, legacy);
  }
  return result;
}
