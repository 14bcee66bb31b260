// Owner of every portal login and logout: one queue of jobs for all companies, at most one open
// session, reused across consecutive jobs of one account and kept a while after the last one,
// remembered in the store until its logout succeeded so that a crash leaves nothing open for good.
import { isSessionLocked, setRecoveryAction } from "./catalog";
import type { PortalSession } from "./client";

export interface AccountRef {
  key: string;
  credentials: () => Promise<{ username: string; password: string }>;
}

export interface SessionPortal {
  login(username: string, password: string): Promise<PortalSession>;
  logout(session: PortalSession): Promise<void>;
  forceLogout?(username: string, password: string): Promise<void>;
}

export interface SessionStore {
  read(): Promise<Record<string, PortalSession>> | Record<string, PortalSession>;
  write(key: string, session: PortalSession | undefined): Promise<void> | void;
}

export interface SessionManagerOptions {
  lingerMs?: number;
  store?: SessionStore;
}

export interface Lease {
  session: PortalSession;
  release(error?: unknown): void;
}

export interface SessionManager {
  run<T>(
    account: AccountRef,
    work: (session: PortalSession, signal?: AbortSignal) => Promise<T>,
    options?: { background?: boolean; signal?: AbortSignal },
  ): Promise<T>;
  lease(account: AccountRef, options?: { signal?: AbortSignal }): Promise<Lease>;
  leaseWith<T>(
    account: AccountRef,
    first: (session: PortalSession) => Promise<T>,
    signal?: AbortSignal,
  ): Promise<{ lease: Lease; value: T } | undefined>;
  close(): Promise<void>;
  forceClose(account: AccountRef): Promise<void>;
  endLeftovers(): Promise<void>;
  quit(): Promise<void>;
}

export const SESSION_LINGER_MS = 45_000;
export const QUITTING_TEXT = "Korvane kapanıyor.";

const quittingError = () => new Error(QUITTING_TEXT);

interface Job {
  account?: AccountRef;
  background: boolean;
  signal?: AbortSignal;
  work: (session: PortalSession | undefined, signal?: AbortSignal) => Promise<unknown>;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  started: () => void;
}

export function createSessionManager(portal: SessionPortal, options: SessionManagerOptions = {}): SessionManager {
  const lingerMs = options.lingerMs ?? 0;
  const store = options.store;

  let queue: Job[] = [];
  let current: { key: string; session: PortalSession } | undefined;
  let draining = false;
  let closeAfter = false;
  let quitting = false;
  let logoutChain: Promise<void> = Promise.resolve();
  let lingerTimer: ReturnType<typeof setTimeout> | undefined;
  let loginInProgress: Promise<unknown> | undefined;
  let stored: Map<string, PortalSession> | undefined;
  let storeRead: Promise<Map<string, PortalSession>> | undefined;
  let writeChain: Promise<void> = Promise.resolve();
  const leftoverEnded = new Set<string>();

  function storedSessions(): Promise<Map<string, PortalSession>> {
    storeRead ??= (async () => {
      let entries: Record<string, PortalSession> = {};
      try {
        entries = (store ? await store.read() : {}) ?? {};
      } catch {
        entries = {};
      }
      stored = new Map(Object.entries(entries));
      return stored;
    })();
    return storeRead;
  }

  function queueWrite(key: string, session: PortalSession | undefined): void {
    if (!store) return;
    writeChain = writeChain.then(async () => {
      try {
        await store.write(key, session);
      } catch {
        // A session the store missed is only logged out later than it could have been.
      }
    });
  }

  // Only called after the account's leftover was looked up, so the stored map is in memory and
  // the change lands before anything that could remove it again.
  function storeSession(key: string, session: PortalSession): void {
    (stored ??= new Map()).set(key, session);
    queueWrite(key, session);
  }

  async function removeStored(key: string): Promise<void> {
    const map = await storedSessions();
    if (!map.has(key)) return;
    map.delete(key);
    queueWrite(key, undefined);
  }

  function stopLinger(): void {
    if (lingerTimer !== undefined) clearTimeout(lingerTimer);
    lingerTimer = undefined;
  }

  function chainLogout(entry: { key: string; session: PortalSession }): Promise<void> {
    logoutChain = logoutChain.then(async () => {
      try {
        await portal.logout(entry.session);
      } catch {
        return; // the stored copy stays, so the next start logs it out again
      }
      await removeStored(entry.key);
    });
    return logoutChain;
  }

  function closeCurrent(): Promise<void> {
    stopLinger();
    closeAfter = false;
    const entry = current;
    current = undefined;
    return entry ? chainLogout(entry) : logoutChain;
  }

  async function endLeftover(key: string): Promise<void> {
    const map = await storedSessions();
    const leftover = map.get(key);
    if (!leftover) return;
    leftoverEnded.add(key);
    try {
      await portal.logout(leftover);
    } catch {
      // one attempt only: a leftover that cannot be logged out is forgotten, not retried forever
    }
    await removeStored(key);
  }

  async function openSession(account: AccountRef): Promise<PortalSession> {
    if (quitting) throw quittingError();
    await endLeftover(account.key);
    const { username, password } = await account.credentials();
    let session: PortalSession;
    try {
      session = await portal.login(username, password);
    } catch (error) {
      if (!(isSessionLocked(error) && portal.forceLogout && leftoverEnded.has(account.key))) throw error;
      leftoverEnded.delete(account.key);
      try {
        await portal.forceLogout(username, password);
      } catch {
        // the second login below tells whether the forced logout helped
      }
      session = await portal.login(username, password);
    }
    leftoverEnded.delete(account.key);
    storeSession(account.key, session);
    if (quitting) {
      try {
        await portal.logout(session);
        await removeStored(account.key);
      } catch {
        // left in the store for the next start
      }
      throw quittingError();
    }
    current = { key: account.key, session };
    return session;
  }

  function nextJob(): Job | undefined {
    for (const job of queue.filter((j) => j.signal?.aborted)) job.reject(job.signal!.reason);
    queue = queue.filter((j) => !j.signal?.aborted);
    const job = queue.find((j) => !j.background) ?? queue[0];
    if (job) queue = queue.filter((j) => j !== job);
    return job;
  }

  async function runJob(job: Job): Promise<void> {
    job.started();
    if (quitting) return job.reject(quittingError());
    const account = job.account;
    if (!account) {
      try {
        job.resolve(await job.work(undefined, job.signal));
      } catch (error) {
        job.reject(error);
      }
      return;
    }
    try {
      if (current && (closeAfter || current.key !== account.key)) await closeCurrent();
      let session = current?.session;
      if (!session) {
        await logoutChain;
        const login = openSession(account);
        loginInProgress = login;
        try {
          session = await login;
        } finally {
          loginInProgress = undefined;
        }
      }
      job.resolve(await job.work(session, job.signal));
    } catch (error) {
      if (isSessionLocked(error)) setRecoveryAction(error, () => manager.forceClose(account));
      job.reject(error);
      const cancelled = job.signal?.aborted === true && error === job.signal.reason;
      if (!cancelled) await closeCurrent();
    }
  }

  async function idleStep(): Promise<void> {
    if (lingerMs <= 0 || closeAfter) {
      await closeCurrent();
      return;
    }
    if (!current) return;
    stopLinger();
    lingerTimer = setTimeout(() => {
      lingerTimer = undefined;
      if (!draining) void closeCurrent();
    }, lingerMs);
  }

  async function drain(): Promise<void> {
    if (draining) return;
    draining = true;
    stopLinger();
    try {
      for (;;) {
        for (let job = nextJob(); job; job = nextJob()) await runJob(job);
        await idleStep();
        if (queue.length === 0) break;
      }
    } finally {
      draining = false;
    }
  }

  function submit<T>(
    account: AccountRef | undefined,
    work: (session: PortalSession | undefined, signal?: AbortSignal) => Promise<T>,
    background: boolean,
    signal?: AbortSignal,
  ): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      if (signal?.aborted) return reject(signal.reason);
      const onAbort = () => {
        if (!queue.includes(job)) return;
        queue = queue.filter((j) => j !== job);
        reject(signal!.reason);
      };
      const job: Job = {
        ...(account ? { account } : {}),
        background,
        ...(signal ? { signal } : {}),
        work,
        resolve: resolve as (value: unknown) => void,
        reject,
        started: () => signal?.removeEventListener("abort", onAbort),
      };
      signal?.addEventListener("abort", onAbort, { once: true });
      queue.push(job);
      void drain();
    });
  }

  function lease(account: AccountRef, { signal }: { signal?: AbortSignal } = {}): Promise<Lease> {
    return new Promise<Lease>((resolveLease, rejectLease) => {
      const work = (session: PortalSession | undefined, jobSignal?: AbortSignal) =>
        new Promise<void>((endJob, failJob) => {
          if (jobSignal?.aborted) {
            rejectLease(jobSignal.reason);
            endJob();
            return;
          }
          let released = false;
          resolveLease({
            session: session!,
            release(error?: unknown) {
              if (released) return;
              released = true;
              if (error === undefined) endJob();
              else failJob(error);
            },
          });
        });
      submit(account, work, false, signal).catch(rejectLease);
    });
  }

  const manager: SessionManager = {
    run(account, work, { background = false, signal } = {}) {
      return submit(account, (session, s) => work(session!, s), background, signal);
    },

    lease,

    async leaseWith(account, first, signal) {
      let held: Lease;
      try {
        held = await lease(account, signal ? { signal } : {});
      } catch (error) {
        if (signal?.aborted) return undefined;
        throw error;
      }
      let value;
      try {
        value = await first(held.session);
      } catch (error) {
        held.release(error);
        throw error;
      }
      if (signal?.aborted) {
        held.release();
        return undefined;
      }
      const onAbort = () => held.release();
      signal?.addEventListener("abort", onAbort, { once: true });
      return {
        lease: {
          session: held.session,
          release(error?: unknown) {
            signal?.removeEventListener("abort", onAbort);
            held.release(error);
          },
        },
        value,
      };
    },

    async close() {
      if (draining) {
        if (current) closeAfter = true;
        return;
      }
      await closeCurrent();
    },

    forceClose(account) {
      return submit(
        undefined,
        async () => {
          await closeCurrent();
          await endLeftover(account.key);
          const { username, password } = await account.credentials();
          if (portal.forceLogout) await portal.forceLogout(username, password);
        },
        false,
      );
    },

    async endLeftovers() {
      const keys = [...(await storedSessions()).keys()];
      const jobs = keys.map((key) =>
        submit(
          undefined,
          async () => {
            if (current?.key === key) return;
            await endLeftover(key);
          },
          true,
        ),
      );
      await Promise.allSettled(jobs);
    },

    async quit() {
      quitting = true;
      stopLinger();
      const waiting = queue;
      queue = [];
      for (const job of waiting) {
        job.started();
        job.reject(quittingError());
      }
      const entry = current;
      current = undefined;
      if (entry) chainLogout(entry);
      closeAfter = false;
      await logoutChain;
      await loginInProgress?.catch(() => undefined);
      await logoutChain;
    },
  };
  return manager;
}
