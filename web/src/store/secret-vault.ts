// The secrets vault: portal passwords and open portal sessions, held in memory as one document and
// written whole to the keyring. Writes run one after another on one chain and each serialises the
// document when its turn comes, so a later write always carries every earlier change. A write is
// made whenever the text differs from the one the keyring last accepted, so a failed write is
// made again by the next save or flush.
import { deleteKeychainSecret, getKeychainSecret, readVault, writeVault } from "../native/commands.ts";
import { migrateKeychainPasswords } from "./migrations.ts";
import { browserStorage } from "./storage.ts";
import type { SecretVault, SecretVaultOptions, VaultDocument, VaultSession } from "./types.ts";
import { normalizeVaultSession, parseVaultDocument, serializeVaultDocument, withSessions } from "./vault-document.ts";

export const SAVE_DELAY_MS = 500;

interface Deferred {
  promise: Promise<void>;
  resolve(): void;
  reject(error: unknown): void;
}

function deferred(): Deferred {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function withEntry<T>(record: Record<string, T>, key: string, value: T | undefined): [string, T][] {
  const entries = Object.entries(record).filter(([k]) => k !== key);
  if (value !== undefined) entries.push([key, value]);
  return entries;
}

function has(record: Record<string, string>, key: string): boolean {
  return Object.hasOwn(record, key) && record[key] !== "";
}

export function createSecretVault({ backend, migrate, saveDelayMs = SAVE_DELAY_MS }: SecretVaultOptions): SecretVault {
  let document: VaultDocument | undefined;
  // What the keyring holds as far as this page knows: the text it last accepted and its document.
  let writtenText: string | undefined;
  let written: VaultDocument | undefined;
  let loading: Promise<void> | undefined;
  let chain: Promise<void> = Promise.resolve();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: Deferred | undefined;
  const listeners = new Set<() => void>();
  // Changes still waiting for the load; flush waits for them, so that a password typed before the
  // vault was read is written too.
  const changing = new Set<Promise<unknown>>();

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  function adopt(next: VaultDocument, text: string): void {
    document = next;
    writtenText = text;
    written = parseVaultDocument(text);
  }

  function load(): Promise<void> {
    if (document) return Promise.resolve();
    loading ??= (async () => {
      try {
        const text = await backend.read();
        if (text !== null) {
          const parsed = parseVaultDocument(text);
          adopt(parsed, serializeVaultDocument(parsed));
        } else {
          const migration = await migrate();
          const migrated = serializeVaultDocument(migration.data);
          await backend.write(migrated);
          adopt(parseVaultDocument(migrated), migrated);
          await migration.cleanup();
        }
      } finally {
        loading = undefined;
        notify();
      }
    })();
    return loading;
  }

  async function loaded(): Promise<VaultDocument> {
    await load();
    return document!;
  }

  function queueWrite(): Promise<void> {
    const run = chain.then(async () => {
      if (!document) return;
      const text = serializeVaultDocument(document);
      if (text === writtenText) return;
      try {
        await backend.write(text);
        writtenText = text;
        written = parseVaultDocument(text);
      } finally {
        notify();
      }
    });
    chain = run.catch(() => {});
    return run;
  }

  // Writes now; the callers of a scheduled write settle with this one, which carries their changes.
  function writeNow(): Promise<void> {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    const waiting = pending;
    pending = undefined;
    const write = queueWrite();
    if (waiting) write.then(waiting.resolve, waiting.reject);
    return write;
  }

  function scheduleWrite(): Promise<void> {
    if (timer !== undefined) clearTimeout(timer);
    pending ??= deferred();
    const promise = pending.promise;
    timer = setTimeout(() => void writeNow().catch(() => {}), saveDelayMs);
    return promise;
  }

  /** Applies the change once the document is loaded; gives the write that carries it. */
  function change(apply: (document: VaultDocument) => VaultDocument, write: () => Promise<void>): Promise<void> {
    const applied = load().then(() => {
      document = apply(document!);
      return { writing: write() };
    });
    changing.add(applied);
    const settled = () => void changing.delete(applied);
    applied.then(settled, settled);
    return applied.then(({ writing }) => writing);
  }

  function setPasswords(entries: [string, string][]): (document: VaultDocument) => VaultDocument {
    return (current) => {
      let passwords = current.gibPasswords;
      for (const [id, password] of entries)
        passwords = Object.fromEntries(withEntry(passwords, id, password === "" ? undefined : password));
      return { ...current, gibPasswords: passwords };
    };
  }

  return {
    load,
    hasPassword: (id) => document !== undefined && has(document.gibPasswords, id),
    isPasswordStored: (id) =>
      document !== undefined &&
      written !== undefined &&
      has(document.gibPasswords, id) &&
      written.gibPasswords[id] === document.gibPasswords[id],
    async getPassword(id) {
      const { gibPasswords } = await loaded();
      return has(gibPasswords, id) ? gibPasswords[id]! : null;
    },
    setPassword: (id, password) => change(setPasswords([[id, password]]), scheduleWrite),
    savePasswords: (passwords) => change(setPasswords(Object.entries(passwords)), writeNow),
    deletePassword: (id) => change(setPasswords([[id, ""]]), writeNow),
    async getSessions() {
      const { gibSessions = {} } = await loaded();
      return Object.fromEntries(
        Object.entries(gibSessions).map(([code, s]): [string, VaultSession] => [code, { ...s, cookies: [...s.cookies] }]),
      );
    },
    saveSession: (userCode, session) =>
      change(
        (current) =>
          withSessions(current.gibPasswords, withEntry(current.gibSessions ?? {}, userCode, normalizeVaultSession(session))),
        writeNow,
      ),
    async flush() {
      try {
        await Promise.allSettled([...changing]);
        await (document ? writeNow() : chain);
      } catch {
        // the document stays in memory and differs from the keyring, so the next save writes it
      }
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** A vault over the native vault commands; its first load moves the keyring items of earlier versions. */
export function createNativeSecretVault(storage: () => Storage = browserStorage): SecretVault {
  return createSecretVault({
    backend: { read: readVault, write: writeVault },
    migrate: () => migrateKeychainPasswords({ get: getKeychainSecret, delete: deleteKeychainSecret }, storage()),
  });
}

/** The application's one vault. */
export const secretVault: SecretVault = createNativeSecretVault();
