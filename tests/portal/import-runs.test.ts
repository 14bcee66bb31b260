// The import registry with the application's session manager and portal client against the
// portal simulator: what the user sees of rate limits, and which requests a retry or a cancel sends.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createPortalClient } from "../../web/src/portal/client";
import { createGibRunner } from "../../web/src/portal/runner";
import type { AccountRef, SessionManager } from "../../web/src/portal/session-manager";
import type { ImportAccountApi } from "../../web/src/import/scan";
import { createImportRunRegistry, type ImportRun } from "../../web/src/import-run/registry";
import { importAccountApi, testGibConnection } from "../../web/src/import-run/portal-calls";
import { nodeFetch } from "./node-fetch";
import { startPortalSimulator, type PortalSimulator } from "./simulator.mjs";

const USER = "33333301";
const DETAIL = "EARSIV_PORTAL_FATURA_GETIR";
const LIST = "EARSIV_PORTAL_TASLAKLARI_GETIR";
const noPace = { burst: 1000, burstPauseMs: 0, gapMs: 0, jitterMs: 0 };
// "3-ay" ending on 31 March 2024: 13 weeks from 1 January.
const registryOptions = { now: () => new Date(2024, 2, 31), scan: { pace: noPace } };

let sim: PortalSimulator;
let runner: SessionManager;
let password: string;
const account: AccountRef = { key: USER, credentials: async () => ({ username: USER, password }) };

beforeAll(async () => {
  sim = await startPortalSimulator();
  for (const [date, title] of [
    ["08/01/2024", "Eski Müşteri"],
    ["14/02/2024", "Yeni Müşteri"],
    ["20/03/2024", "Üçüncü Müşteri"],
  ] as const)
    sim.addInvoice(USER, { date, aliciUnvanAdSoyad: title });
});
afterAll(() => sim.close());
beforeEach(() => {
  password = "1";
  sim.state.requests.length = 0;
  sim.expireSessions(USER);
  runner = createGibRunner(createPortalClient({ fetch: nodeFetch, baseUrl: sim.url })).runner;
});
afterEach(async () => {
  vi.useRealTimers();
  await runner.quit();
});

const api = (): ImportAccountApi =>
  importAccountApi({ runner, client: createPortalClient({ fetch: nodeFetch, baseUrl: sim.url }) }, account);
const dispatched = () => sim.state.requests.filter((r) => r.name === LIST || r.name === DETAIL);
// A command and its parameters, without the call id that differs on every request.
const asked = () => dispatched().map((r) => `${r.name} ${new URLSearchParams(r.body).get("jp")}`);

function watch(registry: ReturnType<typeof createImportRunRegistry>) {
  const seen: (ImportRun | null)[] = [];
  registry.subscribe(() => seen.push(registry.current()));
  return seen;
}

describe("import runs against the portal simulator", () => {
  it("shows the three rate-limit waits of one detail and then finishes", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    sim.inject({ path: "dispatch", cmd: DETAIL, status: 429, times: 3 });
    const registry = createImportRunRegistry(registryOptions);
    const seen = watch(registry);
    registry.start("c1", "3-ay", api());
    while (registry.current()?.status === "scanning") {
      await vi.advanceTimersByTimeAsync(5_000);
      await new Promise((resolve) => setImmediate(resolve));
    }
    const waits = seen.flatMap((run) => (run?.progress?.wait ? [run.progress.wait] : []));
    const distinct = waits.filter((w, i) => i === 0 || w.attempt !== waits[i - 1]!.attempt);
    expect(distinct).toEqual([
      { attempt: 1, seconds: 30 },
      { attempt: 2, seconds: 60 },
      { attempt: 3, seconds: 120 },
    ]);
    expect(registry.current()).toMatchObject({ status: "ready" });
    expect(registry.current()!.invoices).toHaveLength(3);
  });

  it("retries after a failure without repeating a request already answered", async () => {
    sim.inject({ path: "dispatch", cmd: DETAIL, status: 500, body: { error: "1", messages: [{ text: "Beklenmeyen hata" }] } });
    const registry = createImportRunRegistry(registryOptions);
    const first = registry.start("c1", "3-ay", api()).run;
    await registry.settled();
    expect(registry.current()).toMatchObject({ id: first.id, status: "failed" });
    const before = asked();
    expect(before.filter((b) => b.includes(LIST))).toHaveLength(13);

    expect(registry.retry(api())).toMatchObject({ id: first.id, status: "scanning" });
    await registry.settled();
    expect(registry.current()).toMatchObject({ status: "ready" });
    const after = asked().slice(before.length);
    expect(after.filter((b) => b.includes(LIST))).toEqual([]);
    // The failed detail is asked again; the other two for the first time; nothing twice.
    expect(after).toHaveLength(3);
    expect(new Set(after).size).toBe(3);
    expect(after.filter((b) => before.includes(b))).toHaveLength(1);
  });

  it("sends nothing more once cancelled mid-scan", async () => {
    const registry = createImportRunRegistry(registryOptions);
    const seen = watch(registry);
    let sentAtCancel = -1;
    const stop = registry.subscribe(() => {
      const progress = registry.current()?.progress;
      if (progress && progress.phase === "weeks" && progress.done === 4) {
        sentAtCancel = dispatched().length;
        registry.cancel();
      }
    });
    registry.start("c1", "3-ay", api());
    const settled = registry.settled();
    await settled;
    stop();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(sentAtCancel).toBe(4);
    expect(dispatched()).toHaveLength(4);
    expect(registry.current()).toBeNull();
    expect(seen.at(-1)).toBeNull();
  });

  it("proves the login afresh even while a good session lingers", async () => {
    await testGibConnection(runner, account);
    await runner.run(account, async () => {});
    password = "wrong";
    await expect(testGibConnection(runner, account)).rejects.toMatchObject({ code: "auth" });
    password = "1";
    await testGibConnection(runner, account);
    expect(sim.state.requests.filter((r) => r.name === "anologin")).toHaveLength(3);
  });
});

describe("import run registry", () => {
  // A scan whose portal answers arrive only when the test releases them, whatever the signal says.
  function heldApi() {
    const waiting: (() => void)[] = [];
    const api: ImportAccountApi = {
      list: () => new Promise((resolve) => waiting.push(() => resolve([]))),
      detail: async () => ({}),
    };
    return { api, release: () => waiting.splice(0).forEach((go) => go()) };
  }

  it("drops the late results of a cancelled or replaced run", async () => {
    let n = 0;
    const registry = createImportRunRegistry({ ...registryOptions, newId: () => `run-${++n}` });
    const old = heldApi();
    const started = registry.start("c1", "3-ay", old.api);
    expect(registry.start("c1", "6-ay", old.api)).toEqual({ started: false, run: started.run });
    const settled = registry.settled();
    registry.cancel("run-0");
    expect(registry.current()?.id).toBe("run-1");
    registry.cancel();
    expect(registry.current()).toBeNull();

    const fresh = heldApi();
    registry.start("c2", "3-ay", fresh.api);
    const seen = watch(registry);
    old.release();
    await settled;
    expect(seen).toEqual([]);
    expect(registry.current()).toMatchObject({ id: "run-2", companyId: "c2", progress: { done: 0 }, status: "scanning" });
    expect(registry.retry(fresh.api)).toBe(registry.current());
    registry.cancel();
    await registry.settled();
  });

  it("replaces a ready run, leaves a ready run alone on retry, and is settled at once without a run", async () => {
    let n = 0;
    const registry = createImportRunRegistry({ ...registryOptions, newId: () => `run-${++n}` });
    await registry.settled();
    const instant: ImportAccountApi = { list: async () => [], detail: async () => ({}) };
    registry.start("c1", "3-ay", instant);
    await registry.settled();
    const ready = registry.current();
    expect(ready).toMatchObject({ id: "run-1", status: "ready", invoices: [] });
    expect(registry.retry(instant)).toBe(ready);
    expect(registry.start("c1", "6-ay", instant)).toMatchObject({ started: true, run: { id: "run-2", status: "scanning" } });
    expect(registry.current()).not.toHaveProperty("invoices");
    registry.cancel("run-1");
    expect(registry.current()?.id).toBe("run-2");
    registry.cancel();
    await registry.settled();
  });
});
