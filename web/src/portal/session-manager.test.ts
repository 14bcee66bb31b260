import { afterEach, describe, expect, it, vi } from "vitest";
import { getRecoveryAction } from "./catalog";
import type { PortalSession } from "./client";
import { GibError } from "./errors";
import { QUITTING_TEXT, createSessionManager, type AccountRef, type SessionStore } from "./session-manager";

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

/** A portal that logs every step; logins and logouts can be held or refused. */
function fakePortal() {
  const log: string[] = [];
  let serial = 0;
  const loginRefusals: unknown[] = [];
  const logoutGates: Promise<void>[] = [];
  let failLogout = false;
  const portal = {
    async login(username: string) {
      const refusal = loginRefusals.shift();
      if (refusal) {
        log.push(`login-refused ${username}`);
        throw refusal;
      }
      serial += 1;
      log.push(`login ${username} #${serial}`);
      return { token: `${username}-${serial}`, cookies: [], baseUrl: "b" } satisfies PortalSession;
    },
    async logout(session: PortalSession) {
      await logoutGates.shift();
      if (failLogout) {
        log.push(`logout-failed ${session.token}`);
        throw new Error("logout failed");
      }
      log.push(`logout ${session.token}`);
    },
    async forceLogout(username: string) {
      log.push(`force ${username}`);
    },
  };
  return {
    portal,
    log,
    refuseLogin: (error: unknown) => loginRefusals.push(error),
    holdLogout: (gate: Promise<void>) => logoutGates.push(gate),
    setFailLogout: (value: boolean) => void (failLogout = value),
  };
}

function memoryStore(initial: Record<string, PortalSession> = {}) {
  const data = { ...initial };
  const writes: [string, string | undefined][] = [];
  const store: SessionStore = {
    read: () => ({ ...data }),
    write: (key, session) => {
      writes.push([key, session?.token]);
      if (session) data[key] = session;
      else delete data[key];
    },
  };
  return { store, data, writes };
}

const account = (key: string): AccountRef => ({ key, credentials: async () => ({ username: key, password: "p" }) });
const A = account("A");
const B = account("B");
const locked = () => new GibError("session-locked", "açık oturum", { gibMessage: "açık oturum" });

afterEach(() => vi.useRealTimers());

describe("job order", () => {
  it("runs foreground jobs before background ones, all on one login", async () => {
    const { portal, log } = fakePortal();
    const manager = createSessionManager(portal, { lingerMs: 1000 });
    const gate = deferred();
    const order: string[] = [];
    const first = manager.run(A, async () => {
      await gate.promise;
      order.push("first");
    });
    await tick();
    const jobs = [
      manager.run(A, async () => void order.push("background"), { background: true }),
      manager.run(A, async () => void order.push("fg1")),
      manager.run(A, async () => void order.push("fg2")),
    ];
    gate.resolve();
    await Promise.all([first, ...jobs]);
    expect(order).toEqual(["first", "fg1", "fg2", "background"]);
    expect(log).toEqual(["login A #1"]);
    await manager.quit();
  });

  it("finishes the lingering account's logout before another account logs in", async () => {
    const { portal, log, holdLogout } = fakePortal();
    const manager = createSessionManager(portal, { lingerMs: 1000 });
    await manager.run(A, async () => "a");
    const gate = deferred();
    holdLogout(gate.promise);
    const b = manager.run(B, async () => "b");
    await tick();
    expect(log).toEqual(["login A #1"]);
    gate.resolve();
    await b;
    expect(log).toEqual(["login A #1", "logout A-1", "login B #2"]);
    await manager.quit();
  });

  it("logs out after a failed job but keeps the session after the job's own cancellation", async () => {
    const { portal, log } = fakePortal();
    const manager = createSessionManager(portal, { lingerMs: 1000 });
    await expect(manager.run(A, async () => Promise.reject(new GibError("validation", "x")))).rejects.toThrow("x");
    const controller = new AbortController();
    const reason = new Error("cancelled");
    await expect(
      manager.run(A, async (_s, signal) => {
        controller.abort(reason);
        throw signal!.reason;
      }, { signal: controller.signal }),
    ).rejects.toBe(reason);
    await manager.run(A, async () => "again");
    expect(log).toEqual(["login A #1", "logout A-1", "login A #2"]);
    await manager.quit();
  });

  it("drops a waiting job whose signal aborts", async () => {
    const { portal } = fakePortal();
    const manager = createSessionManager(portal);
    const gate = deferred();
    const running = manager.run(A, () => gate.promise);
    const controller = new AbortController();
    const ran = vi.fn();
    const waiting = manager.run(A, async () => ran(), { signal: controller.signal });
    controller.abort(new Error("gone"));
    await expect(waiting).rejects.toThrow("gone");
    gate.resolve();
    await running;
    expect(ran).not.toHaveBeenCalled();
  });
});

describe("linger and close", () => {
  it("reuses the session within the linger time and logs out after it", async () => {
    vi.useFakeTimers();
    const { portal, log } = fakePortal();
    const { store, data } = memoryStore();
    const manager = createSessionManager(portal, { lingerMs: 45_000, store });
    await manager.run(A, async () => 1);
    await vi.advanceTimersByTimeAsync(30_000);
    await manager.run(A, async () => 2);
    expect(log).toEqual(["login A #1"]);
    expect(Object.keys(data)).toEqual(["A"]);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(log).toEqual(["login A #1", "logout A-1"]);
    expect(data).toEqual({});
  });

  it("close during a drain makes the next job log in anew", async () => {
    const { portal, log } = fakePortal();
    const manager = createSessionManager(portal, { lingerMs: 1000 });
    await Promise.all([manager.run(A, async () => manager.close()), manager.run(A, async () => 2)]);
    expect(log).toEqual(["login A #1", "logout A-1", "login A #2"]);
    await tick();
    await manager.close();
    expect(log.at(-1)).toBe("logout A-2");
  });
});

describe("locked sessions and leftovers", () => {
  it("forces the logout once after ending the account's leftover", async () => {
    const { portal, log, refuseLogin } = fakePortal();
    const { store, writes } = memoryStore({ A: { token: "old", cookies: [], baseUrl: "b" } });
    const manager = createSessionManager(portal, { store });
    refuseLogin(locked());
    await manager.run(A, async () => 1);
    await vi.waitFor(() => expect(log).toEqual(["logout old", "login-refused A", "force A", "login A #1", "logout A-1"]));
    expect(writes).toEqual([["A", undefined], ["A", "A-1"], ["A", undefined]]);
  });

  it("without an ended leftover fails the job with a recovery action that forces the close", async () => {
    const { portal, log, refuseLogin } = fakePortal();
    const manager = createSessionManager(portal);
    refuseLogin(locked());
    const error = await manager.run(A, async () => 1).catch((e: unknown) => e);
    expect(log).toEqual(["login-refused A"]);
    const recover = getRecoveryAction(error);
    expect(recover).toBeDefined();
    await recover!();
    expect(log).toEqual(["login-refused A", "force A"]);
  });

  it("ends stored leftovers but not the current session's, and forgets one whose logout fails", async () => {
    const { portal, log, setFailLogout } = fakePortal();
    const { store, data } = memoryStore({
      A: { token: "oldA", cookies: [], baseUrl: "b" },
      B: { token: "oldB", cookies: [], baseUrl: "b" },
    });
    const manager = createSessionManager(portal, { store, lingerMs: 1000 });
    const gate = deferred();
    const job = manager.run(A, () => gate.promise);
    await tick();
    setFailLogout(true);
    const ending = manager.endLeftovers();
    gate.resolve();
    await Promise.all([job, ending]);
    expect(log).toEqual(["logout oldA", "login A #1", "logout-failed oldB"]);
    expect(Object.keys(data)).toEqual(["A"]);
    setFailLogout(false);
    await manager.quit();
  });

  it("a failed logout leaves the stored copy for the next start", async () => {
    const { portal, setFailLogout } = fakePortal();
    const { store, data } = memoryStore();
    setFailLogout(true);
    await createSessionManager(portal, { store }).run(A, async () => 1);
    expect(data.A?.token).toBe("A-1");
    setFailLogout(false);
    const { log } = { log: [] as string[] };
    const next = createSessionManager({ ...portal, logout: async (s) => void log.push(s.token) }, { store });
    await next.endLeftovers();
    expect(log).toEqual(["A-1"]);
    expect(data).toEqual({});
  });
});

describe("leases", () => {
  it("blocks other jobs until release; release with an error logs out first", async () => {
    const { portal, log } = fakePortal();
    const manager = createSessionManager(portal, { lingerMs: 1000 });
    const lease = await manager.lease(A);
    const after = vi.fn();
    const waiting = manager.run(A, async () => after());
    await tick();
    expect(after).not.toHaveBeenCalled();
    lease.release(new GibError("unknown", "x"));
    lease.release();
    await waiting;
    expect(log).toEqual(["login A #1", "logout A-1", "login A #2"]);
    await manager.quit();
  });

  it("leaseWith releases with the first step's error and on a later abort", async () => {
    const { portal, log } = fakePortal();
    const manager = createSessionManager(portal, { lingerMs: 1000 });
    await expect(manager.leaseWith(A, async () => Promise.reject(new Error("first")))).rejects.toThrow("first");
    const controller = new AbortController();
    const held = await manager.leaseWith(A, async (s) => s.token, controller.signal);
    expect(held?.value).toBe("A-2");
    controller.abort();
    await manager.run(A, async () => 1);
    expect(log).toEqual(["login A #1", "logout A-1", "login A #2"]);
    await manager.quit();
  });
});

describe("quit", () => {
  it("refuses queued and later jobs and resolves after the logout", async () => {
    const { portal, log, holdLogout } = fakePortal();
    const manager = createSessionManager(portal, { lingerMs: 1000 });
    const gate = deferred();
    const running = manager.run(A, () => gate.promise);
    await tick();
    const queued = [1, 2, 3].map(() => manager.run(A, async () => 1));
    const logoutGate = deferred();
    holdLogout(logoutGate.promise);
    let quitDone = false;
    const quitting = manager.quit().then(() => (quitDone = true));
    for (const job of queued) await expect(job).rejects.toThrow(QUITTING_TEXT);
    await tick();
    expect(quitDone).toBe(false);
    logoutGate.resolve();
    await quitting;
    expect(log).toEqual(["login A #1", "logout A-1"]);
    gate.resolve();
    await running;
    await expect(manager.run(A, async () => 1)).rejects.toThrow(QUITTING_TEXT);
  });
});
