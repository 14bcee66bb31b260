import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";
import type { PortalInvoice } from "../../invoice/invoice-shapes";
import type { ImportAccountApi, ScannedInvoice } from "../../import/scan";
import { GibError } from "../../portal/errors";
import { createSessionManager } from "../../portal/session-manager";
import { BLANK_COMPANY_INFO, BLANK_RECIPIENT, type Entity } from "../../records";
import { createMcpToolContext, type McpContextDeps } from "../context";
import type { McpToolContext } from "../context-types";
import { runMcpTool } from "../mcp-tools";
import { createToolState } from "../state";
import { bodyOf, customer, fakeCompany, service } from "./fake-company.test-support";
import { createImportRunRegistry, type ImportRun, type ImportRunRegistry } from "../../import-run/registry";

const signal = new AbortController().signal;
const VKN = "1234567808";

describe("lookup_taxpayer", () => {
  const lookups: string[] = [];
  const gib: McpToolContext["gib"] = async (job) => job({} as never);
  const client = {
    getTaxpayer: async (_session: unknown, taxID: string) => {
      lookups.push(taxID);
      return taxID === VKN ? { name: "", surname: "", taxOffice: "Kadıköy", title: "ACME A.Ş." } : undefined;
    },
  } as unknown as McpToolContext["client"];
  const { context } = fakeCompany({ id: "c1", name: "Acme" }, { overrides: { gib, client } });

  it.each([
    ["2222222222", "placeholder", "Bu numara GİB’in yer tutucu numarası, kayıtta bir mükellefi yok."],
    ["1234567809", "invalid-tax-id", "Bu VKN / TCKN’nin kontrol hanesi tutmuyor. Numarayı kontrol et."],
  ])("%s answers %s without asking the portal", async (taxIDOrTRID, code, message) => {
    lookups.length = 0;
    const { result } = await runMcpTool(context, "lookup_taxpayer", { taxIDOrTRID }, signal);
    expect(bodyOf(result).error).toMatchObject({ code, message });
    expect(lookups).toEqual([]);
  });

  it("answers the registry's texts, or not-found, and checks the number's shape", async () => {
    const found = await runMcpTool(context, "lookup_taxpayer", { taxIDOrTRID: VKN }, signal);
    expect(bodyOf(found.result)).toMatchObject({ taxIDOrTRID: VKN, title: "ACME A.Ş.", taxOffice: "Kadıköy", name: "" });
    expect(found.activity.result).toBe("ACME A.Ş.");
    const missing = await runMcpTool(context, "lookup_taxpayer", { taxIDOrTRID: "1234567816" }, signal);
    expect(bodyOf(missing.result).error.code).toBe("not-found");
    const shape = await runMcpTool(context, "lookup_taxpayer", { taxIDOrTRID: "12345" }, signal);
    expect(bodyOf(shape.result).error.fields).toEqual({ taxIDOrTRID: "VKN 10, TCKN 11 haneli olmalı." });
  });
});

describe("close_gib_session", () => {
  function withOperation(actionsAllowed: boolean) {
    const state = createToolState();
    const released: unknown[] = [];
    const ended: string[] = [];
    const operation = state.signing.start({
      companyId: "c1",
      invoices: [],
      lease: { session: {}, release: (error) => void released.push(error) },
      oid: "o",
      phone: "",
    });
    const forceLogout = vi.fn(async () => {});
    const { context, actions } = fakeCompany(
      { id: "c1", name: "Acme" },
      { actionsAllowed, state, overrides: { forceLogout } },
    );
    return { context, state, operation, forceLogout, actions, released, ended };
  }

  it("is refused with actions off before anything reaches the portal", async () => {
    const { context, forceLogout, state, operation } = withOperation(false);
    const { result } = await runMcpTool(context, "close_gib_session", {}, signal);
    expect(bodyOf(result).error.code).toBe("actions-off");
    expect(forceLogout).not.toHaveBeenCalled();
    expect(state.signing.find(operation.id)).toBe(operation);
  });

  it("refuses while a code is being verified, else ends the waiting operation and closes the session", async () => {
    const { context, forceLogout, state, operation, actions, released } = withOperation(true);
    operation.busy = true;
    const busy = await runMcpTool(context, "close_gib_session", {}, signal);
    expect(bodyOf(busy.result).error).toMatchObject({ code: "busy", message: "Önceki onay sürüyor. Sonucunu bekle, sonra oturumu kapat." });
    expect(forceLogout).not.toHaveBeenCalled();

    operation.busy = false;
    const { result, activity } = await runMcpTool(context, "close_gib_session", {}, signal);
    expect(bodyOf(result).message).toBe("Oturum kapatıldı.");
    expect(state.signing.find(operation.id)).toBeNull();
    expect(released).toEqual([undefined]);
    expect(forceLogout).toHaveBeenCalledOnce();
    expect(actions).toEqual([{ kind: "gib-session-closed" }]);
    expect(activity.result).toBe("Oturum kapatıldı");
  });
});

describe("check_gib_connection", () => {
  it("answers the login's failure with its catalogue code, and needs stored credentials", async () => {
    const checkLogin = vi.fn(async () => {
      throw new GibError("auth", "wrong password");
    });
    const { context } = fakeCompany({ id: "c1", name: "Acme" }, { overrides: { checkLogin } });
    const failed = await runMcpTool(context, "check_gib_connection", {}, signal);
    expect(bodyOf(failed.result).error.code).toBe("auth");
    expect(failed.activity.ok).toBe(false);

    const none = fakeCompany({ id: "c1", name: "Acme", hasCredentials: false }, { overrides: { checkLogin } });
    checkLogin.mockClear();
    await runMcpTool(none.context, "check_gib_connection", {}, signal);
    expect(checkLogin).not.toHaveBeenCalled();
  });

  it("logs in afresh even while a session of the last job lingers, so a wrong password fails", async () => {
    let password = "good";
    const logins: string[] = [];
    const runner = createSessionManager(
      {
        async login(username, given) {
          logins.push(given);
          if (given !== "good") throw new GibError("auth", "wrong password");
          return { token: username } as never;
        },
        async logout() {},
      },
      { lingerMs: 45_000 },
    );
    const entity: Entity = {
      id: "c1",
      name: "Acme",
      creds: { username: "u1" },
      companyInfo: { ...BLANK_COMPANY_INFO },
      savedRecipients: [],
      savedItems: [],
    };
    const deps = { runner, client: {}, imports: {}, queryClient: new QueryClient() } as unknown as McpContextDeps;
    const context = createMcpToolContext(deps, {
      store: {
        entities: [entity],
        activeEntityId: "c1",
        hasCredentialsFor: () => true,
        getCredentials: async () => ({ username: "u1", password }),
        updateEntity: () => null,
        saveEntity: () => null,
        setInvoiceDateRange: () => {},
        newId: () => "n",
      },
      state: createToolState(),
      companyId: "c1",
      actionsAllowed: () => false,
    });
    try {
      const good = await runMcpTool(context, "check_gib_connection", {}, signal);
      expect(bodyOf(good.result).message).toBe("GİB bağlantısı çalışıyor.");
      await context.gib(async () => "a job that leaves the session open", signal);
      password = "wrong";
      const bad = await runMcpTool(context, "check_gib_connection", {}, signal);
      expect(bodyOf(bad.result).error.code).toBe("auth");
      // The job ran on the lingering session; only the checks logged in.
      expect(logins).toEqual(["good", "wrong"]);
    } finally {
      await runner.quit();
    }
  });
});

// An import run registry that keeps one run and scans with the given function, as the
// application's registry does with the portal.
function fakeRuns(scan: (api: ImportAccountApi, attempt: number) => Promise<ScannedInvoice[]>) {
  let held: { run: ImportRun; ended: Promise<void> } | null = null;
  let serial = 0;
  let attempts = 0;
  const starts: string[] = [];
  const launch = (owner: { run: ImportRun; ended: Promise<void> }, api: ImportAccountApi) => {
    owner.ended = scan(api, ++attempts).then(
      (invoices) => void (held === owner && (owner.run = { ...owner.run, status: "ready", invoices })),
      (error: unknown) => void (held === owner && (owner.run = { ...owner.run, status: "failed", error })),
    );
  };
  const runs: ImportRunRegistry & { starts: string[]; set(change: Partial<ImportRun>): void } = {
    starts,
    set: (change) => void (held && (held.run = { ...held.run, ...change })),
    start(companyId, period, api) {
      if (held?.run.status === "scanning") return { started: false, run: held.run };
      const owner = { run: { companyId, id: `run-${++serial}`, period, progress: null, status: "scanning" as const }, ended: Promise.resolve() };
      held = owner;
      starts.push(`${companyId}:${period}`);
      launch(owner, api);
      return { started: true, run: owner.run };
    },
    current: () => held?.run ?? null,
    retry(api) {
      if (!held || held.run.status !== "failed") return held?.run ?? null;
      held.run = { ...held.run, status: "scanning" };
      delete held.run.error;
      launch(held, api);
      return held.run;
    },
    cancel(runId) {
      if (held && (runId === undefined || runId === held.run.id)) held = null;
    },
    settled: () => held?.ended ?? Promise.resolve(),
    subscribe: () => () => {},
  };
  return runs;
}

function signed(ettn: string, title: string, taxIDOrTRID: string, lines: [string, number][]): ScannedInvoice<PortalInvoice> {
  return {
    date: "05/06/2026",
    ettn,
    detail: {
      recipient: { ...BLANK_RECIPIENT, title, taxIDOrTRID, country: "Türkiye" },
      settings: { currency: "TRY", currencyRate: "", invoiceType: "SATIS" },
      items: lines.map(([name, unitPrice]) => ({
        name, quantity: 1, unitPrice, VATRate: 20, unitType: "C62", discountRate: 0, discountAmount: 0, discountReason: "", gtip: "",
      })),
      note: "",
      subtotal: 0,
      vat: 0,
      total: 0,
    },
  };
}

describe("scan_gib_import and apply_gib_import", () => {
  const companies = [
    { active: true, gibLogin: "ready" as const, id: "c1", legalName: "", name: "Acme", taxID: "" },
    { active: false, gibLogin: "ready" as const, id: "c2", legalName: "", name: "Beta", taxID: "" },
  ];
  function setup(runs: ImportRunRegistry, options: { actionsAllowed?: boolean; overrides?: Partial<McpToolContext> } = {}) {
    const state = createToolState();
    return fakeCompany(
      { id: "c1", name: "Acme", customers: [customer({ id: "k1", title: "Eski Müşteri", taxIDOrTRID: "1234567816" })], services: [service({ id: "s1", name: "Bakım" })] },
      { state, others: [{ id: "c2", name: "Beta" }], ...options, overrides: { imports: runs, companies: () => companies, ...options.overrides } },
    );
  }

  it("gives a company without signed invoices an empty result, not an endless scanning", async () => {
    const runs = fakeRuns(async () => []);
    const { context } = setup(runs);
    const { result, activity } = await runMcpTool(context, "scan_gib_import", { period: "3-ay" }, signal);
    expect(bodyOf(result)).toMatchObject({ status: "done", customers: [], services: [], invoices: 0, period: "3-ay" });
    expect(activity).toMatchObject({ result: "0 müşteri, 0 hizmet bulundu", summary: "Son 3 ay" });
  });

  it("with the application's registry, a company without signed invoices gets an empty result", async () => {
    const weeks: unknown[] = [];
    const gib: McpToolContext["gib"] = async (job, _signal, options) => {
      weeks.push(options);
      return job({} as never);
    };
    const client = { getDrafts: async () => [], getInvoiceDetail: async () => ({}) } as unknown as McpToolContext["client"];
    const runs = createImportRunRegistry({ scan: { pace: { burst: 50, burstPauseMs: 0, gapMs: 0, jitterMs: 0 } } });
    const { context } = setup(runs, { overrides: { gib, client } });
    const { result } = await runMcpTool(context, "scan_gib_import", { period: "3-ay" }, signal);
    expect(bodyOf(result)).toMatchObject({ status: "done", customers: [], services: [], invoices: 0 });
    expect(weeks.length).toBeGreaterThan(10);
    expect(weeks.every((options) => (options as { background?: boolean }).background === true)).toBe(true);
  });

  it("answers scanning while the scan runs, with the wait of a portal rate limit", async () => {
    const runs = fakeRuns(() => new Promise(() => {}));
    const { context } = setup(runs);
    const controller = new AbortController();
    setTimeout(() => controller.abort(), 10);
    const first = bodyOf((await runMcpTool(context, "scan_gib_import", {}, controller.signal)).result);
    expect(first).toMatchObject({ status: "scanning", period: "1-yil", message: "Faturalar taranıyor. Aynı dönemle tekrar çağır." });
    runs.set({ progress: { done: 3, total: 53, phase: "weeks", wait: { attempt: 1, seconds: 30 } } });
    const again = new AbortController();
    setTimeout(() => again.abort(), 10);
    const second = bodyOf((await runMcpTool(context, "scan_gib_import", {}, again.signal)).result);
    expect(second.message).toBe("GİB şu an yoğun, Korvane 30 saniye bekleyip tekrar deniyor. Aynı dönemle tekrar çağır.");
    expect(second.scanId).toBe(first.scanId);
    expect(runs.starts).toEqual(["c1:1-yil"]);

    const other = await runMcpTool(context, "scan_gib_import", { company: "c2", period: "6-ay" }, signal);
    expect(bodyOf(other.result).error).toMatchObject({
      code: "import-running",
      message:
        "Korvane’de şu an başka bir içe aktarma sürüyor (Acme, son 1 yıl). Aynı anda tek içe aktarma yapılır: bitmesini bekle ya da Korvane’de durdur, sonra tekrar dene.",
      companyId: "c1",
      period: "1-yil",
      progress: { done: 3, total: 53 },
    });
  });

  it("answers import-stopped when the user stops the scan it waits for", async () => {
    const runs = fakeRuns(() => new Promise(() => {}));
    const { context } = setup(runs);
    const controller = new AbortController();
    setTimeout(() => {
      runs.cancel();
      controller.abort();
    }, 10);
    const { result } = await runMcpTool(context, "scan_gib_import", {}, controller.signal);
    expect(bodyOf(result).error).toMatchObject({ code: "import-stopped", message: "İçe aktarma Korvane’de durduruldu. Taramak için tekrar çağır." });
  });

  it("closes a locked session and scans again when agents may act, through background portal jobs", async () => {
    const jobs: unknown[] = [];
    const gib: McpToolContext["gib"] = async (job, _signal, options) => {
      jobs.push(options);
      return job({} as never);
    };
    const client = { getDrafts: async () => [], getInvoiceDetail: async () => ({}) } as unknown as McpToolContext["client"];
    const runs = fakeRuns(async (api, attempt) => {
      await api.list({ start: "01/06/2026", end: "07/06/2026" }, new AbortController().signal);
      if (attempt === 1) throw new GibError("session-locked", "locked");
      return [signed("e1", "Yeni Müşteri", VKN, [["Kurulum", 500]])];
    });
    const forceLogout = vi.fn(async () => {});
    const { context, actions } = setup(runs, { actionsAllowed: true, overrides: { gib, client, forceLogout } });
    const { result } = await runMcpTool(context, "scan_gib_import", {}, signal);
    expect(bodyOf(result)).toMatchObject({ status: "done", invoices: 1 });
    expect(forceLogout).toHaveBeenCalledOnce();
    expect(actions).toEqual([{ kind: "gib-session-closed" }]);
    expect(jobs).toEqual([{ background: true }, { background: true }]);
    expect(runs.starts).toHaveLength(1);
  });

  it("leaves a locked session to close_gib_session when actions are off", async () => {
    const runs = fakeRuns(async () => Promise.reject(new GibError("session-locked", "locked")));
    const { context } = setup(runs);
    const { result } = await runMcpTool(context, "scan_gib_import", {}, signal);
    expect(bodyOf(result).error.code).toBe("session-locked");
  });

  it("saves the chosen new records once with their defaults, skips saved ones and ends the run", async () => {
    const invoices = [
      signed("e1", "Yeni Müşteri", VKN, [["Kurulum", 500], ["Bakım", 100]]),
      signed("e2", "Eski Müşteri", "1234567816", [["Eğitim", 900]]),
    ];
    const runs = fakeRuns(async () => invoices);
    const invoiceDueDate = (ettn: string) => (ettn === "e1" ? "15/06/2026" : undefined);
    const { context, live } = setup(runs, { overrides: { invoiceDueDate } });
    const first = bodyOf((await runMcpTool(context, "scan_gib_import", {}, signal)).result);
    expect(first.customers.map((c: { name: string; saved: boolean }) => [c.name, c.saved])).toEqual([
      ["Yeni Müşteri", false],
      ["Eski Müşteri", true],
    ]);
    const again = bodyOf((await runMcpTool(context, "scan_gib_import", {}, signal)).result);
    expect(again.scanId).toBe(first.scanId);
    expect(runs.starts).toHaveLength(1);

    const keys = (list: { key: string }[]) => list.map((c) => c.key);
    const { result, activity } = await runMcpTool(
      context,
      "apply_gib_import",
      { scanId: first.scanId, customerKeys: keys(first.customers), serviceKeys: keys(first.services) },
      signal,
    );
    expect(bodyOf(result)).toMatchObject({ customers: 1, services: 2, message: "1 müşteri ve 2 hizmet kaydedildi." });
    expect(activity.result).toBe("1 müşteri, 2 hizmet");
    expect(live.customers.map((c) => c.title)).toEqual(["Eski Müşteri", "Yeni Müşteri"]);
    // The due date stored for the newest invoice teaches the new customer its due days.
    expect(live.customers[1]).toMatchObject({ dueDays: 10, currency: "TRY", invoiceType: "SATIS" });
    expect(live.services.map((s) => s.name).sort()).toEqual(["Bakım", "Eğitim", "Kurulum"]);
    expect(runs.current()).toBeNull();

    await runMcpTool(context, "scan_gib_import", {}, signal);
    expect(runs.starts).toHaveLength(2);
  });

  it("refuses a scan it does not know or of another company", async () => {
    const runs = fakeRuns(async () => [signed("e1", "Yeni", VKN, [])]);
    const { context } = setup(runs);
    const unknown = await runMcpTool(context, "apply_gib_import", { scanId: "nope" }, signal);
    expect(bodyOf(unknown.result).error).toMatchObject({ code: "unknown-scan", message: "Bu tarama yok ya da bitmedi. scan_gib_import ile tara." });
    const { scanId } = bodyOf((await runMcpTool(context, "scan_gib_import", { company: "c2" }, signal)).result);
    const other = await runMcpTool(context, "apply_gib_import", { scanId, customerKeys: [VKN] }, signal);
    expect(bodyOf(other.result).error).toMatchObject({
      code: "other-company",
      message: "Bu tarama başka bir şirketin. Seçili şirket için scan_gib_import ile tara.",
    });
  });
});

describe("portal tool limits", () => {
  it.each([
    ["lookup_taxpayer", 20, { taxIDOrTRID: "2222222222" }],
    ["close_gib_session", 3, {}],
  ])("%s lets %i calls a minute through", async (tool, max, args) => {
    const { context } = fakeCompany({ id: "c1", name: "Acme" }, { actionsAllowed: true });
    for (let i = 0; i < max; i++) {
      const { result } = await runMcpTool(context, tool, args, signal);
      expect(bodyOf(result).error?.code).not.toBe("rate-limit");
    }
    const { result } = await runMcpTool(context, tool, args, signal);
    expect(bodyOf(result).error).toMatchObject({ code: "rate-limit", retryAfterSeconds: 60 });
  });
});
