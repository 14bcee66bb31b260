// The vault document: portal passwords by company id and open portal sessions by user code, kept
// by the native side as one keyring item. Its text is compact JSON with a fixed member order and
// sorted map keys, so that an unchanged document always gives the same text and is not rewritten.
import { isRecord } from "./storage.ts";
import type { VaultDocument, VaultSession } from "./types.ts";

export function emptyVaultDocument(): VaultDocument {
  return { v: 1, gibPasswords: {} };
}

/** A session with a non-empty token, a text base URL and a cookie array; anything else is none. */
export function normalizeVaultSession(value: unknown): VaultSession | undefined {
  if (!isRecord(value)) return undefined;
  const { baseUrl, cookies, token } = value;
  if (typeof token !== "string" || token === "" || typeof baseUrl !== "string" || !Array.isArray(cookies))
    return undefined;
  return { baseUrl, cookies: cookies.filter((cookie): cookie is string => typeof cookie === "string"), token };
}

/** The document with its sessions given, leaving `gibSessions` out when there are none. */
export function withSessions(gibPasswords: Record<string, string>, sessions: [string, VaultSession][]): VaultDocument {
  return sessions.length > 0
    ? { v: 1, gibPasswords, gibSessions: Object.fromEntries(sessions) }
    : { v: 1, gibPasswords };
}

export function parseVaultDocument(text: string): VaultDocument {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return emptyVaultDocument();
  }
  if (!isRecord(raw)) return emptyVaultDocument();
  const passwords = isRecord(raw.gibPasswords)
    ? Object.entries(raw.gibPasswords).filter((entry): entry is [string, string] => typeof entry[1] === "string" && entry[1] !== "")
    : [];
  const sessions = isRecord(raw.gibSessions)
    ? Object.entries(raw.gibSessions).flatMap(([code, value]): [string, VaultSession][] => {
        const session = normalizeVaultSession(value);
        return session ? [[code, session]] : [];
      })
    : [];
  return withSessions(Object.fromEntries(passwords), sessions);
}

const ARRAY_INDEX = /^(?:0|[1-9][0-9]*)$/;
const MAX_ARRAY_INDEX = 4294967294;

function isArrayIndex(key: string): boolean {
  return ARRAY_INDEX.test(key) && Number(key) <= MAX_ARRAY_INDEX;
}

// JSON.stringify writes integer-like keys first in numeric order whatever the insertion order; the
// explicit sort says so and keeps the text the same on any engine.
function compareKeys(a: string, b: string): number {
  const aIndex = isArrayIndex(a);
  const bIndex = isArrayIndex(b);
  if (aIndex && bIndex) return Number(a) - Number(b);
  if (aIndex !== bIndex) return aIndex ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

function sortedEntries<T>(record: Record<string, T>): [string, T][] {
  return Object.entries(record).sort(([a], [b]) => compareKeys(a, b));
}

export function serializeVaultDocument(document: VaultDocument): string {
  const out: Record<string, unknown> = { v: 1, gibPasswords: Object.fromEntries(sortedEntries(document.gibPasswords)) };
  const sessions = sortedEntries(document.gibSessions ?? {}).map(([code, { baseUrl, cookies, token }]) => [
    code,
    { baseUrl, cookies, token },
  ]);
  if (sessions.length > 0) out.gibSessions = Object.fromEntries(sessions);
  return JSON.stringify(out);
}
