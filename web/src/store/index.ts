// The web user interface's data store: companies, the active company, the edited invoice, portal
// passwords and sessions in the keyring vault, and the due dates of issued invoices.
export type * from "./types.ts";
export { STORE_NOT_READY_TEXT, getStore, subscribeStore, whenStoreReady } from "./access.ts";
export { registerCloseHandler } from "./close-handler.ts";
export { getInvoiceDueDate, setInvoiceDueDate } from "./due-dates.ts";
export { loadEntities, normalizeGibCredentials } from "./entities.ts";
export * from "./errors.ts";
export { hydrateStore, type HydrationResult } from "./hydrate.ts";
export {
  legacyEntityIds,
  legacyPasswordKey,
  migrateKeychainPasswords,
  migratePlaintextPasswords,
} from "./migrations.ts";
export { MIGRATION_TOAST_ID, StoreContext, StoreProvider, StoreStateProvider, useStore } from "./provider.tsx";
export { SAVE_DELAY_MS, createNativeSecretVault, createSecretVault, secretVault } from "./secret-vault.ts";
export { createStoreState, type StoreState, type StoreStateOptions } from "./store-state.ts";
export { LOGO_NO_ROOM_TEXT, keptInMemoryClause, notStoredText, storageErrorText } from "./room.ts";
export { freeRebuildableCaches, isQuotaError } from "./storage.ts";
export { normalizeVaultSession, parseVaultDocument, serializeVaultDocument } from "./vault-document.ts";
