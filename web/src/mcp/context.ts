// Builds the context of one tool call out of the store, the portal queue and the portal client,
// and turns the tools' action events into notices for the user.
import type { QueryClient } from "@tanstack/react-query";
import { companyAccounts, resolveCompany } from "../accounts/accounts";
import { testGibConnection } from "../import-run/portal-calls";
import { customerDisplayName, customerPdfLanguage } from "../invoice/customers";
import { fromPortalDetail } from "../invoice/invoice-shapes";
import { invoiceDownloadContext, type downloadEarsivDocument, type downloadOwnPDF } from "../invoice-files/documents";
import type { SavedFile } from "../native/save-file";
import type { PortalClient } from "../portal/client";
import type { PortalInvoiceRow } from "../portal/commands";
import type { AccountRef, SessionManager } from "../portal/session-manager";
import type { TcmbRates } from "../rates/tcmb";
import type { CompanyInfo, Customer, Entity, InvoiceForm, Service } from "../records";
import { keptInMemoryClause, notStoredText, type StoreApi, type StoreWriteFailure } from "../store";
import type { PostCreateInput, PostCreateServices } from "../post-create";
import type { McpToolContext, ToolActionEvent, ToolClient, ImportRunRegistry, ToolDownloadRequest } from "./context-types";
import { signingToastId, type ToolState } from "./state";

export { signingToastId } from "./state";

/** The store as the tool context reads and changes it. */
export type McpStoreAccess = Pick<
  StoreApi,
  | "entities"
  | "activeEntityId"
  | "hasCredentialsFor"
  | "getCredentials"
  | "updateEntity"
  | "saveEntity"
  | "newId"
  | "setInvoiceDateRange"
>;

/** A notice of the toast service. */
export interface McpNotices {
  (title: string, options?: NoticeOptions): string | number;
  success(title: string, options?: NoticeOptions): string | number;
  dismiss(id?: string | number): void;
}

export interface NoticeOptions {
  id?: string | number;
  description?: string;
  duration?: number;
  action?: { label: string; onClick: () => void };
  cancel?: { label: string; onClick: () => void };
}

/** The parts of the application the context is wired to. */
export interface McpContextDeps {
  runner: SessionManager;
  client: ToolClient & Pick<PortalClient, "downloadInvoice">;
  getTcmbRates(date: Date): Promise<TcmbRates>;
  imports: ImportRunRegistry;
  queryClient: QueryClient;
  invoiceDetailQuery(account: AccountRef, ettn: string): { queryKey: readonly unknown[] };
  invoiceHtmlQuery(account: AccountRef, ettn: string, onayDurumu: string): { queryKey: readonly unknown[] };
  getInvoiceDueDate(ettn: string): string | undefined;
  downloadOwnPDF: typeof downloadOwnPDF;
  downloadEarsivDocument: typeof downloadEarsivDocument;
  runPostCreateSteps(input: PostCreateInput, services: PostCreateServices): unknown;
  setInvoiceDueDate(ettn: string, date: string): void;
  notices: McpNotices;
  navigate(path: string): void;
  /** The store as it is now, for what must act on the live store rather than the call's snapshot. */
  liveStore(): McpStoreAccess;
}

export interface McpContextInput {
  store: McpStoreAccess;
  state: ToolState;
  companyId: string;
  actionsAllowed(): boolean;
}

const MIN_SIGNING_NOTICE_MS = 1000;

/** The portal account of any company, not only the active one. */
export function accountRefOf(store: Pick<McpStoreAccess, "getCredentials">, entity: Pick<Entity, "id" | "creds">): AccountRef {
  return { key: entity.creds.username, credentials: () => store.getCredentials(entity.id) };
}

const ettnOf = (row: PortalInvoiceRow) => (typeof row.ettn === "string" ? row.ettn : "");
const statusOf = (row: PortalInvoiceRow) => (typeof row.onayDurumu === "string" ? row.onayDurumu : "");

export function createMcpToolContext(deps: McpContextDeps, input: McpContextInput): McpToolContext {
  const { store, state, actionsAllowed } = input;
  const entity = store.entities.find((candidate) => candidate.id === input.companyId) ??
    store.entities.find((candidate) => candidate.id === store.activeEntityId) ??
    store.entities[0]!;
  const account = accountRefOf(store, entity);
  const name = entity.name;

  const markListsStale = () => void deps.queryClient.invalidateQueries({ queryKey: ["invoices", account.key] });
  const openInvoice = (uuid: string) => () => deps.navigate(`/faturalar/${encodeURIComponent(uuid)}`);

  function onAction(event: ToolActionEvent): void {
    const { notices } = deps;
    switch (event.kind) {
      case "signing-requested":
        notices("Ajan SMS onayı bekliyor", {
          id: signingToastId(event.operationId),
          duration: Math.max(MIN_SIGNING_NOTICE_MS, event.expiresAt - Date.now()),
          description: `${name}: ${event.count} taslak için SMS şifresi gönderildi: ${event.drafts.join("; ")}. GİB işlemlerin onay bitene kadar bekler.`,
          cancel: { label: "Vazgeç", onClick: () => state.signing.end(event.operationId, "cancelled") },
        });
        return;
      case "signed": {
        const count = event.invoices.length;
        const first = event.invoices[0];
        notices.success(count === 1 ? "Ajan faturayı onayladı" : `Ajan ${count} faturayı onayladı`, {
          description: `${name}: ${event.invoices.map((invoice) => invoice.number || invoice.uuid).join(", ")}`,
          ...(first ? { action: { label: "Aç", onClick: openInvoice(first.uuid) } } : {}),
        });
        markListsStale();
        return;
      }
      case "draft-deleted":
        notices.success("Ajan bir taslağı sildi", {
          description: `${name}: ${event.number || event.uuid}`,
          action: { label: "Faturalar", onClick: () => deps.navigate("/faturalar") },
        });
        markListsStale();
        return;
      case "customer-deleted":
        notices.success("Ajan bir müşteriyi sildi", {
          description: `${name}: ${event.name}`,
          action: { label: "Müşteriler", onClick: () => deps.navigate("/musteriler") },
        });
        return;
      case "service-deleted":
        notices.success("Ajan bir hizmeti sildi", {
          description: `${name}: ${event.name}`,
          action: { label: "Hizmetler", onClick: () => deps.navigate("/hizmetler") },
        });
        return;
      case "company-details-updated":
        notices.success("Ajan firma bilgilerini değiştirdi", {
          description: `${name}. PDF’ler yeni bilgilerle çıkar.`,
          action: { label: "Ayarlar", onClick: () => deps.navigate("/ayarlar") },
        });
        return;
      case "gib-session-closed":
        notices.success("Ajan GİB oturumunu kapattı", { description: name });
        return;
    }
  }

  async function download({ format, invoice, language }: ToolDownloadRequest): Promise<SavedFile> {
    const ettn = ettnOf(invoice);
    const context = invoiceDownloadContext(
      {
        company: entity.companyInfo,
        entityName: name,
        invoice,
        readHTML: () =>
          deps.queryClient.fetchQuery(deps.invoiceHtmlQuery(account, ettn, statusOf(invoice)) as never) as Promise<string>,
      },
      deps.getInvoiceDueDate,
    );
    if (format === "korvane-pdf") {
      const detail = await deps.queryClient.fetchQuery(deps.invoiceDetailQuery(account, ettn) as never);
      return deps.downloadOwnPDF(context, fromPortalDetail(detail), language);
    }
    return deps.downloadEarsivDocument(context, format === "earsiv-pdf" ? "pdf" : "zip", () =>
      deps.runner.run(account, (session) => deps.client.downloadInvoice(session, ettn, statusOf(invoice))),
    );
  }

  async function onDraftCreated(result: { date: string; uuid: string }, form: InvoiceForm): Promise<void> {
    const live = deps.liveStore();
    const recipient = form.recipient;
    const current = () => deps.liveStore().entities.find((candidate) => candidate.id === entity.id) ?? entity;
    // The draft exists on the portal whatever happens here, so records that could not be stored stay
    // in memory, as for the editor, and the agent is told that they go when the program quits.
    let notStored: StoreWriteFailure | null = null;
    deps.runPostCreateSteps(
      {
        userCode: entity.creds.username,
        isActive: live.activeEntityId === entity.id,
        draft: result,
        form,
        pdfLanguage: recipient.pdfLanguage ?? customerPdfLanguage(recipient),
        newId: () => live.newId(),
        readRecords: () => ({ savedItems: current().savedItems, savedRecipients: current().savedRecipients }),
        writeRecords: (records) => {
          notStored = deps.liveStore().updateEntity(entity.id, (company) => ({ ...company, ...records }));
        },
      },
      {
        invalidateQueries: (queryKey) => deps.queryClient.invalidateQueries({ queryKey }),
        setInvoiceDateRange: live.setInvoiceDateRange,
        setInvoiceDueDate: deps.setInvoiceDueDate,
      },
    );
    deps.notices.success("MCP ile taslak oluşturuldu", {
      description: `${name}: ${customerDisplayName(recipient)}. SMS ile onaylamak için aç.`,
      ...(result.uuid !== "" ? { action: { label: "Aç", onClick: openInvoice(result.uuid) } } : {}),
    });
    const failure = notStored as StoreWriteFailure | null;
    if (failure) throw new Error(keptInMemoryClause(failure.error));
  }

  const update =
    <K extends "companyInfo" | "savedRecipients" | "savedItems">(key: K) =>
    (updater: (current: Entity[K]) => Entity[K]): string | null => {
      const failure = deps
        .liveStore()
        .saveEntity(entity.id, (current) => ({ ...current, [key]: updater(current[key]) }));
      return failure && notStoredText(failure.error, failure.entities);
    };

  const context: McpToolContext = {
    actionsAllowed,
    client: deps.client,
    companies: () =>
      store.entities.map((candidate) => ({
        active: candidate.id === store.activeEntityId,
        gibLogin: store.hasCredentialsFor(candidate.id) ? "ready" : "needs-login",
        ...(candidate.gibIdentity?.taxID ? { gibTaxID: candidate.gibIdentity.taxID } : {}),
        id: candidate.id,
        legalName: candidate.companyInfo.name,
        name: candidate.name,
        taxID: candidate.companyInfo.taxID,
      })),
    company: () => ({
      companyInfo: entity.companyInfo,
      customers: entity.savedRecipients,
      ...(entity.gibIdentity ? { gibIdentity: entity.gibIdentity } : {}),
      hasCredentials: store.hasCredentialsFor(entity.id),
      id: entity.id,
      name,
      services: entity.savedItems,
    }),
    forCompany(text) {
      const found = resolveCompany(companyAccounts(store.entities), text);
      if (found === null || found === "ambiguous") return found;
      return createMcpToolContext(deps, { ...input, companyId: found.id });
    },
    async currencyRate(code, date) {
      const { rates } = await deps.getTcmbRates(date);
      return rates[code];
    },
    checkLogin: (signal) => testGibConnection(deps.runner, account, signal),
    download,
    forceLogout: () => deps.runner.forceClose(account),
    gib: (job, signal, options) => deps.runner.run(account, (session) => job(session), { ...options, signal }),
    imports: deps.imports,
    invoiceDueDate: (ettn) => deps.getInvoiceDueDate(ettn),
    lease: (signal) => deps.runner.lease(account, { signal }),
    newId: () => crypto.randomUUID(),
    now: () => new Date(),
    onAction,
    onDraftCreated,
    setCompanyInfo: update("companyInfo") as McpToolContext["setCompanyInfo"],
    setCustomers: update("savedRecipients") as McpToolContext["setCustomers"],
    setServices: update("savedItems") as McpToolContext["setServices"],
    state,
  };
  return context;
}
