// Local storage as the store uses it: JSON values, a stored value that cannot be read (unparsable,
// or of the wrong shape) kept under a backup key before anything is written over it, and a full
// storage met by freeing the caches that can be rebuilt before one more try.

import { giveWaySteps, registerGiveWay } from "./give-way.ts";

export const ENTITIES_KEY = "fatura-entities";
export const ACTIVE_ENTITY_KEY = "fatura-active-entity-id";
export const DUE_DATES_KEY = "fatura-due-dates";
export const LEGACY_CREDS_KEY = "fatura-creds";
export const LEGACY_COMPANY_INFO_KEY = "fatura-company-info";
export const LEGACY_RECIPIENTS_KEY = "fatura-saved-recipients";
export const LEGACY_ITEMS_KEY = "fatura-saved-items";

/** Caches that are fetched again when missing, in the order they are given up. */
const REBUILDABLE_PREFIXES = ["korvane-invoice-weeks:"];

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function browserStorage(): Storage {
  return window.localStorage;
}

export function isQuotaError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "QuotaExceededError";
}

/** Removes the rebuildable caches; gives how many entries went. */
export function freeRebuildableCaches(storage: Storage): number {
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (key !== null && REBUILDABLE_PREFIXES.some((prefix) => key.startsWith(prefix))) keys.push(key);
  }
  for (const key of keys) storage.removeItem(key);
  return keys.length;
}

function trySetItem(storage: Storage, key: string, text: string): boolean {
  try {
    storage.setItem(key, text);
    return true;
  } catch (error) {
    if (!isQuotaError(error)) throw error;
    return false;
  }
}

// What is fetched again goes before anything its owners registered.
registerGiveWay(0, (storage) => freeRebuildableCaches(storage) > 0);

/**
 * `setItem` that, when the storage is full, frees the rebuildable caches and then lets what the
 * owners registered give way, step by step, before it gives up.
 */
export function setItemWithRoom(storage: Storage, key: string, text: string): void {
  if (trySetItem(storage, key, text)) return;
  for (const giveWay of giveWaySteps()) while (giveWay(storage)) if (trySetItem(storage, key, text)) return;
  storage.setItem(key, text);
}

// A short digest names the backup, so that the same unreadable text is kept once however often it
// is read, and a different one never replaces an earlier backup.
function digest(text: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return (hash >>> 0).toString(16).padStart(8, "0");
}

export function backupKey(key: string, text: string): string {
  return `${key}.unreadable-${digest(text)}`;
}

// Keys whose stored text could not be backed up yet; nothing is written over them until it is.
const unsavedBackups = new WeakMap<Storage, Set<string>>();

/** Keeps a copy of the text under the key's backup key; false when the storage refused it. */
export function keepBackup(storage: Storage, key: string, text: string): boolean {
  const backup = backupKey(key, text);
  try {
    if (storage.getItem(backup) !== text) setItemWithRoom(storage, backup, text);
    return true;
  } catch (error) {
    console.error(`Unreadable "${key}" could not be backed up`, error);
    return false;
  }
}

/**
 * Keeps the key's stored text under its backup key, for a value that is not read as it is (text that
 * is not JSON, or JSON of another shape); until that succeeds `writeJson` refuses to write over it.
 */
export function keepAside(storage: Storage, key: string): void {
  let text: string | null;
  try {
    text = storage.getItem(key);
  } catch {
    return;
  }
  if (text === null) return;
  const pending = unsavedBackups.get(storage) ?? new Set<string>();
  if (keepBackup(storage, key, text)) pending.delete(key);
  else pending.add(key);
  unsavedBackups.set(storage, pending);
}

function parse(storage: Storage, key: string, text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    keepAside(storage, key);
    return { ok: false };
  }
}

/** The stored JSON value; undefined when the key is missing, unreadable or the storage fails. */
export function readJson(storage: Storage, key: string): unknown {
  let text: string | null;
  try {
    text = storage.getItem(key);
  } catch {
    return undefined;
  }
  if (text === null) return undefined;
  const parsed = parse(storage, key, text);
  return parsed.ok ? parsed.value : undefined;
}

/**
 * The stored JSON value when it has the shape `accepts` checks; any other stored value is kept aside,
 * so that the write that follows does not destroy it, and gives undefined.
 */
export function readJsonOfShape<T>(storage: Storage, key: string, accepts: (value: unknown) => value is T): T | undefined {
  const value = readJson(storage, key);
  if (value === undefined) return undefined;
  if (accepts(value)) return value;
  keepAside(storage, key);
  return undefined;
}

/** Writes the value as JSON; throws when the storage refuses it even after freeing room. */
export function writeJson(storage: Storage, key: string, value: unknown): void {
  if (unsavedBackups.get(storage)?.has(key)) {
    keepAside(storage, key);
    if (unsavedBackups.get(storage)?.has(key))
      throw new Error(`"${key}" holds a value that could not be read and could not be backed up`);
  }
  setItemWithRoom(storage, key, JSON.stringify(value));
}
