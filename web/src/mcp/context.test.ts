import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";
import { BLANK_COMPANY_INFO, type Entity } from "../records";
import type { AccountRef } from "../portal/session-manager";
import { createMcpToolContext, signingToastId, type McpContextDeps, type McpStoreAccess } from "./context";
import { createToolState } from "./state";

function entity(id: string, name: string, taxID: string, username: string): Entity {
  return { id, name, creds: { username }, companyInfo: { ...BLANK_COMPANY_INFO, name: `${name} A.Ş.`, taxID }, savedRecipients: [], savedItems: [] };
}

function setup() {
  const entities = [entity("c1", "Acme", "1111111111", "u1"), entity("c2", "Beta", "2222222222", "u2"), entity("c3", "Twin", "2222222222", "u3")];
  entities[0]!.gibIdentity = { taxID: "1111111111", name: "ACME", taxOffice: "X" } as Entity["gibIdentity"];
  let live: Entity[] = entities;
  const store: McpStoreAccess = {
    entities,
    activeEntityId: "c1",
    hasCredentialsFor: (id) => id !== "c3",
    getCredentials: async (id) => ({ username: `user-${id}`, password: "p" }),
    updateEntity: (id, updater) => ((live = live.map((e) => (e.id === id ? updater(e) : e))), null),
    saveEntity: (id, updater) => ((live = live.map((e) => (e.id === id ? updater(e) : e))), null),
    newId: () => "new",
    setInvoiceDateRange: vi.fn(),
  };
  const accounts: string[] = [];
  const notices = Object.assign(vi.fn(() => 1), { success: vi.fn(() => 2), dismiss: vi.fn() });
  const navigate = vi.fn();
  const queryClient = new QueryClient();
  const invalidate = vi.spyOn(queryClient, "invalidateQueries");
  const runPostCreateSteps = vi.fn();
  const deps = {
    runner: {
      run: async (account: AccountRef, job: (session: unknown) => Promise<unknown>) => {
        accounts.push(account.key);
        return job({ token: account.key });
      },
      forceClose: async (account: AccountRef) => void accounts.push(`close:${account.key}`),
      lease: async (account: AccountRef) => ({ session: account.key, release: () => {} }),
    },
    client: { downloadInvoice: async (session: { token: string }, ettn: string, status: string) => new TextEncoder().encode(`${session.token} ${ettn} ${status}`) },
    getTcmbRates: async () => ({ publishedOn: new Date(), validFor: new Date(), rates: { USD: 41.5 } }),
    imports: {},
    queryClient,
    invoiceDetailQuery: (account: AccountRef, ettn: string) => ({ queryKey: ["d", account.key, ettn], queryFn: async () => ({ malHizmetTable: [] }) }),
    invoiceHtmlQuery: (account: AccountRef, ettn: string) => ({ queryKey: ["h", account.key, ettn], queryFn: async () => `<html>${account.key}</html>` }),
    getInvoiceDueDate: (ettn: string) => (ettn === "e-1" ? "01/02/2026" : undefined),
    setInvoiceDueDate: vi.fn(),
    downloadOwnPDF: vi.fn(async () => ({ name: "own.pdf", path: "/d/own.pdf" })),
    downloadEarsivDocument: vi.fn(async (_context: unknown, _kind: string, fetchZip: () => Promise<Uint8Array>) => ({
      name: new TextDecoder().decode(await fetchZip()),
      path: null,
    })),
    runPostCreateSteps,
    notices,
    navigate,
    liveStore: () => ({ ...store, activeEntityId: "c2" }),
  } as unknown as McpContextDeps;
  const state = createToolState();
  const context = createMcpToolContext(deps, { store, state, companyId: "nope", actionsAllowed: () => true });
  return { context, deps, accounts, notices, navigate, invalidate, runPostCreateSteps, live: () => live, state };
}

describe("tool context", () => {
  it("falls back to the active company and lists every company as the tools show them", () => {
    const { context } = setup();
    expect(context.company()).toMatchObject({ id: "c1", name: "Acme", hasCredentials: true, gibIdentity: { taxID: "1111111111" } });
    expect(context.companies()).toEqual([
      { active: true, gibLogin: "ready", gibTaxID: "1111111111", id: "c1", legalName: "Acme A.Ş.", name: "Acme", taxID: "1111111111" },
      { active: false, gibLogin: "ready", id: "c2", legalName: "Beta A.Ş.", name: "Beta", taxID: "2222222222" },
      { active: false, gibLogin: "needs-login", id: "c3", legalName: "Twin A.Ş.", name: "Twin", taxID: "2222222222" },
    ]);
  });

  it("another company works under its own portal account and shares the tool state", async () => {
    const { context, accounts, state } = setup();
    expect(context.forCompany("2222222222")).toBe("ambiguous");
    expect(context.forCompany("yok")).toBeNull();
    const beta = context.forCompany("c2");
    if (beta === null || beta === "ambiguous") throw new Error("no context");
    expect(beta.state).toBe(state);
    expect(await beta.gib(async (session) => (session as { token: string }).token, new AbortController().signal)).toBe("u2");
    await beta.forceLogout();
    expect(accounts).toEqual(["u2", "close:u2"]);
    expect(await beta.currencyRate("USD", new Date())).toBe(41.5);
    expect(await beta.currencyRate("XYZ", new Date())).toBeUndefined();
  });

  it("changes the live store of its own company through update functions", () => {
    const { context, live } = setup();
    const beta = context.forCompany("c2") as Exclude<ReturnType<typeof context.forCompany>, null | "ambiguous">;
    beta.setCustomers((current) => [...current, { id: "k" } as never]);
    beta.setCustomers((current) => [...current, { id: "l" } as never]);
    expect(live().find((e) => e.id === "c2")!.savedRecipients.map((c) => c.id)).toEqual(["k", "l"]);
    expect(live().find((e) => e.id === "c1")!.savedRecipients).toEqual([]);
    expect(beta.company().customers).toEqual([]);
  });

  it("tells the user of what an agent did", () => {
    const { context, notices, navigate, invalidate, state } = setup();
    const now = Date.now();
    context.onAction({
      kind: "signing-requested",
      count: 2,
      drafts: ["GIB2026000000002, 01/03/2026, ₺1.200,00", "Işık Yapı, 02/03/2026, $50,00"],
      expiresAt: now + 200,
      operationId: "op",
    });
    expect(notices).toHaveBeenCalledWith(
      "Ajan SMS onayı bekliyor",
      expect.objectContaining({
        id: signingToastId("op"),
        duration: 1000,
        description: expect.stringContaining(
          "2 taslak için SMS şifresi gönderildi: GIB2026000000002, 01/03/2026, ₺1.200,00; Işık Yapı, 02/03/2026, $50,00.",
        ),
      }),
    );
    context.onAction({
      kind: "signed",
      invoices: [
        { number: "", recipient: "r", status: "Onaylandı", uuid: "u-1" },
        { number: "GIB2026000000002", recipient: "r", status: "Onaylandı", uuid: "u-2" },
        { number: "GIB2026000000003", recipient: "r", status: "Onaylandı", uuid: "u-3" },
      ],
    });
    const [title, options] = notices.success.mock.calls.at(-1) as unknown as [string, { description: string; action: { onClick(): void } }];
    expect(title).toBe("Ajan 3 faturayı onayladı");
    expect(options.description).toBe("Acme: u-1, GIB2026000000002, GIB2026000000003");
    options.action.onClick();
    expect(navigate).toHaveBeenCalledWith("/faturalar/u-1");
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ["invoices", "u1"] });
    context.onAction({ kind: "company-details-updated" });
    expect(notices.success).toHaveBeenLastCalledWith("Ajan firma bilgilerini değiştirdi", expect.objectContaining({ description: "Acme. PDF’ler yeni bilgilerle çıkar." }));
    expect(state.signing.find("op")).toBeNull();
  });

  it("saves the documents of the company's own invoices under its own account", async () => {
    const { context, deps } = setup();
    const beta = context.forCompany("c2") as Exclude<ReturnType<typeof context.forCompany>, null | "ambiguous">;
    const row = { ettn: "e-1", onayDurumu: "Onaylandı", belgeNumarasi: "GIB1" };
    expect(await beta.download({ format: "korvane-pdf", invoice: row, language: "en" })).toEqual({ name: "own.pdf", path: "/d/own.pdf" });
    const [downloadContext, , language] = (deps.downloadOwnPDF as ReturnType<typeof vi.fn>).mock.calls[0]!;
    expect(language).toBe("en");
    expect(downloadContext).toMatchObject({ entityName: "Beta", dueDate: "01/02/2026", invoice: row });
    expect(await downloadContext.readHTML()).toBe("<html>u2</html>");
    expect(await beta.download({ format: "earsiv-zip", invoice: row, language: "tr" })).toEqual({ name: "u2 e-1 Onaylandı", path: null });
    expect((deps.downloadEarsivDocument as ReturnType<typeof vi.fn>).mock.calls[0]![1]).toBe("zip");
  });

  it("a draft without an ETTN gets its post-create steps but no open button", async () => {
    const { context, runPostCreateSteps, notices, live } = setup();
    const form = { recipient: { title: "Alıcı Ltd", name: "", surname: "", taxIDOrTRID: "1111111111", country: "Türkiye" } } as never;
    await context.onDraftCreated({ date: "15/01/2026", uuid: "" }, form);
    expect(runPostCreateSteps).toHaveBeenCalledWith(
      expect.objectContaining({ userCode: "u1", isActive: false, pdfLanguage: "tr", draft: { date: "15/01/2026", uuid: "" } }),
      expect.objectContaining({ setInvoiceDueDate: expect.any(Function) }),
    );
    const [input] = runPostCreateSteps.mock.calls[0]!;
    input.writeRecords({ savedItems: [], savedRecipients: [{ id: "learned" }] });
    expect(live().find((e) => e.id === "c1")!.savedRecipients).toEqual([{ id: "learned" }]);
    expect(notices.success).toHaveBeenLastCalledWith("MCP ile taslak oluşturuldu", {
      description: "Acme: Alıcı Ltd. SMS ile onaylamak için aç.",
    });
  });
});
