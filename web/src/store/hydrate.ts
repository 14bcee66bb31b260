// Start-up of the store, once per page load: the company list written back normalised (so that every
// later read finds the same ids), the vault loaded, plaintext passwords of earlier versions moved.
import type { Entity } from "../records/index.ts";
import {
  PASSWORD_MIGRATION_FAILED_TEXT,
  STORAGE_WRITE_FAILED_TEXT,
  VAULT_READ_FAILED_TEXT,
  logStoreError,
} from "./errors.ts";
import { loadEntities } from "./entities.ts";
import { migratePlaintextPasswords } from "./migrations.ts";
import { secretVault } from "./secret-vault.ts";
import { ENTITIES_KEY, browserStorage, writeJson } from "./storage.ts";
import type { PlaintextMigrationResult, SecretVault, StoreStartup } from "./types.ts";

export interface HydrationResult extends StoreStartup {
  /** The companies to start with. */
  entities: Entity[];
  /** Set when the company list could not be written back. */
  storageError: string | null;
}

export async function hydrateStore(
  storage: Storage = browserStorage(),
  vault: SecretVault = secretVault,
): Promise<HydrationResult> {
  try {
    const entities = loadEntities(storage);
    let storageError: string | null = null;
    try {
      writeJson(storage, ENTITIES_KEY, entities);
    } catch (error) {
      storageError = logStoreError(STORAGE_WRITE_FAILED_TEXT, error);
    }
    try {
      await vault.load();
    } catch (error) {
      logStoreError(VAULT_READ_FAILED_TEXT, error);
    }
    // With the list unwritten its plaintext passwords stay in memory, where the store still finds them.
    const migration: PlaintextMigrationResult = storageError
      ? { migrated: 0, failed: 0 }
      : await migratePlaintextPasswords(storage, vault);
    const companies = storageError ? entities : loadEntities(storage);
    return {
      migrationWarning: migration.failed > 0 ? logStoreError(PASSWORD_MIGRATION_FAILED_TEXT, migration.error) : null,
      passwordSaved: Object.fromEntries(companies.map(({ id }) => [id, vault.hasPassword(id)])),
      entities: companies,
      storageError,
    };
  } catch (error) {
    return {
      migrationWarning: logStoreError(PASSWORD_MIGRATION_FAILED_TEXT, error),
      passwordSaved: {},
      entities: loadEntities(storage),
      storageError: null,
    };
  }
}

let startup: Promise<HydrationResult> | undefined;
let finished: HydrationResult | undefined;

/** The hydration of this page load; later calls share the first. */
export function hydrateOnce(): Promise<HydrationResult> {
  startup ??= hydrateStore().then((result) => (finished = result));
  return startup;
}

/** The result of this page load's hydration once it has finished (it never rejects), else null. */
export function finishedHydration(): HydrationResult | null {
  return finished ?? null;
}
