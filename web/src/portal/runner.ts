// The application's one session manager, whose login also learns the portal identity, and the
// query definitions under which the query cache keeps portal data.
import { hashKey, queryOptions, type FetchQueryOptions, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { isDesktopApp } from "@korvane/framework";
import { useMemo } from "react";
import type { Entity } from "../records";
import { secretVault } from "../store/secret-vault.ts";
import type { PortalClient, PortalSession } from "./client";
import type { GibIdentity, PortalInvoiceRow } from "./commands";
import { prepareInvoiceHtml } from "./invoice-html";
import { portalClient } from "./framework-client";
import {
  SESSION_LINGER_MS,
  createSessionManager,
  type AccountRef,
  type SessionManager,
  type SessionStore,
} from "./session-manager";
import { createWeekCache, loadRowsByWeek } from "./week-cache";

export type IdentityListener = (username: string, identity: GibIdentity | undefined) => void;

/** What the runner needs of the vault: the stored portal sessions by user code. */
export interface SessionVault {
  getSessions(): Promise<Record<string, PortalSession>>;
  saveSession(userCode: string, session: PortalSession | null): Promise<void>;
}

export interface GibRunnerParts {
  runner: SessionManager;
  onGibIdentity(listener: IdentityListener): () => void;
}

export function createGibRunner(
  client: Pick<PortalClient, "login" | "logout" | "forceLogout" | "getUserInfo">,
  store?: SessionStore,
  lingerMs = SESSION_LINGER_MS,
): GibRunnerParts {
  const listeners = new Set<IdentityListener>();
  const runner = createSessionManager(
    {
      async login(username, password) {
        const session = await client.login(username, password);
        let identity: GibIdentity | undefined;
        try {
          const read = await client.getUserInfo(session);
          identity = read.taxID !== "" ? read : undefined;
        } catch {
          identity = undefined;
        }
        for (const listener of [...listeners]) listener(username, identity);
        return session;
      },
      logout: (session) => client.logout(session),
      forceLogout: (username, password) => client.forceLogout(username, password),
    },
    { lingerMs, ...(store ? { store } : {}) },
  );
  return {
    runner,
    onGibIdentity(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The vault as the session manager's store of sessions that are still open. */
export function vaultSessionStore(vault: SessionVault): SessionStore {
  return {
    read: () => vault.getSessions(),
    write: (key, session) => vault.saveSession(key, session ?? null),
  };
}

// Inside the application the vault is the store from the start, so the first read (the start-up
// logout of sessions an earlier run left open) waits for the vault document instead of finding
// nothing. A plain browser has no vault: sessions are not remembered there.
const vaultStore = isDesktopApp() ? vaultSessionStore(secretVault) : undefined;

const app = createGibRunner(portalClient, vaultStore);
export const GibRunner: SessionManager = app.runner;
export const onGibIdentity = app.onGibIdentity;

/** The part of the store the account reference reads. */
export interface GibAccountSource {
  activeEntity: Pick<Entity, "id" | "creds">;
  getCredentials(id: string): Promise<{ username: string; password: string }>;
}

export function gibAccountOf(store: GibAccountSource): AccountRef {
  const id = store.activeEntity.id;
  return { key: store.activeEntity.creds.username, credentials: () => store.getCredentials(id) };
}

/** The active company's portal account; one object until the company, its code or the accessor changes. */
export function useGibAccount(store: GibAccountSource): AccountRef {
  const id = store.activeEntity.id;
  const username = store.activeEntity.creds.username;
  const getCredentials = store.getCredentials;
  return useMemo(() => ({ key: username, credentials: () => getCredentials(id) }), [id, username, getCredentials]);
}

export interface DateRange {
  start: string;
  end: string;
}

/** Keys of detail fetches that were submitted and have not started yet. */
export const waitingQueryKeys = new Set<string>();

export interface PortalQueryDeps {
  runner: SessionManager;
  client: Pick<PortalClient, "getTaxpayer" | "getDrafts" | "getInvoiceDetail" | "getInvoiceHTML">;
  today?: () => Date;
  storage?: () => Storage | undefined;
}

export function createPortalQueries({ runner, client, today = () => new Date(), storage }: PortalQueryDeps) {
  const taxpayerQuery = (account: AccountRef, taxNumber: string) =>
    queryOptions({
      queryKey: ["taxpayer", account.key, taxNumber] as const,
      staleTime: Infinity,
      queryFn: ({ signal }) =>
        runner.run(account, async (session) => (await client.getTaxpayer(session, taxNumber)) ?? null, { signal }),
    });

  const invoicesProgressKey = (account: AccountRef, range: DateRange) =>
    ["invoices-progress", account.key, range.start, range.end] as const;

  const invoicesQuery = (account: AccountRef, range: DateRange) =>
    queryOptions({
      queryKey: ["invoices", account.key, range.start, range.end] as const,
      staleTime: 60_000,
      queryFn: ({ signal, client: cache, queryKey }) => {
        const firstLoad = cache.getQueryData(queryKey) === undefined;
        const load = (fetchWeek: (from: string, to: string) => Promise<PortalInvoiceRow[]>) =>
          loadRowsByWeek({
            start: range.start,
            end: range.end,
            fetchWeek,
            store: createWeekCache(account.key, storage),
            // A list read again shows its rows meanwhile; a progress banner over them would move the
            // whole list down and back at every week (several times after each draft an agent makes).
            ...(firstLoad
              ? {
                  onProgress: (progress: { done: number; total: number }) =>
                    cache.setQueryData(invoicesProgressKey(account, range), progress),
                  onPartial: (rows: PortalInvoiceRow[]) => cache.setQueryData(queryKey, rows),
                }
              : {}),
            today: today(),
          });
        if (firstLoad) {
          return runner.run(
            account,
            (session, jobSignal) =>
              load((from, to) => client.getDrafts(session, from, to, jobSignal ? { signal: jobSignal } : {})),
            { signal },
          );
        }
        // A list read again keeps showing its rows meanwhile, so its weeks are background work, a
        // job each: what the user or an agent asks for (the next draft of a batch) goes between
        // them instead of waiting for the whole period.
        return load((from, to) =>
          runner.run(
            account,
            (session, jobSignal) => client.getDrafts(session, from, to, jobSignal ? { signal: jobSignal } : {}),
            { background: true, signal },
          ),
        );
      },
    });

  const invoiceDetailQuery = (account: AccountRef, ettn: string, background = false) => {
    const queryKey = ["invoice-detail", account.key, ettn] as const;
    return queryOptions({
      queryKey,
      staleTime: Infinity,
      queryFn: ({ signal }) => {
        const hashed = hashKey(queryKey);
        waitingQueryKeys.add(hashed);
        const job = runner.run(
          account,
          async (session) => {
            waitingQueryKeys.delete(hashed);
            return ((await client.getInvoiceDetail(session, ettn)) ?? null) as unknown;
          },
          { background, signal },
        );
        return job.finally(() => waitingQueryKeys.delete(hashed));
      },
    });
  };

  const invoiceHtmlQuery = (account: AccountRef, ettn: string, onayDurumu: string) =>
    queryOptions({
      queryKey: ["invoice-html", account.key, ettn, onayDurumu] as const,
      staleTime: Infinity,
      queryFn: ({ signal }) =>
        runner.run(
          account,
          async (session) => prepareInvoiceHtml(String((await client.getInvoiceHTML(session, ettn, onayDurumu)) ?? "")),
          { signal },
        ),
    });

  return { taxpayerQuery, invoicesQuery, invoicesProgressKey, invoiceDetailQuery, invoiceHtmlQuery };
}

const appQueries = createPortalQueries({ runner: GibRunner, client: portalClient });
export const { taxpayerQuery, invoicesQuery, invoicesProgressKey, invoiceDetailQuery, invoiceHtmlQuery } = appQueries;

/** Rows of every cached list query of the account, in the cache's order. */
export function cachedInvoiceRows(queryCache: QueryClient, account: AccountRef): PortalInvoiceRow[] {
  return queryCache
    .getQueriesData<PortalInvoiceRow[]>({ queryKey: ["invoices", account.key] })
    .flatMap(([, data]) => (Array.isArray(data) ? data : []));
}

/** A detail still waiting in the queue as background work is taken out and fetched in the foreground. */
export async function fetchQueryInForeground<TData = unknown>(
  queryCache: QueryClient,
  definition: { queryKey: QueryKey },
): Promise<TData> {
  const state = queryCache.getQueryState(definition.queryKey);
  if (state?.fetchStatus === "fetching" && state.data === undefined && waitingQueryKeys.has(hashKey(definition.queryKey))) {
    await queryCache.cancelQueries({ queryKey: definition.queryKey, exact: true });
  }
  return queryCache.fetchQuery(definition as FetchQueryOptions) as Promise<TData>;
}
