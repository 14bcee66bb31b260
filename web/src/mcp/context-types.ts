// What a tool body receives: one company's view of the store, the portal queue and client, and
// the effects it may tell the user about.
import type { SavedFile } from "../native/save-file";
import type { PortalSession } from "../portal/client";
import type { PortalCommands, PortalInvoiceRow } from "../portal/commands";
import type { CompanyInfo, Customer, GibIdentity, InvoiceForm, Service } from "../records";
import type { ImportRunRegistry } from "../import-run/registry";
import type { ToolState } from "./state";

/** The application's import run registry, which the import tools drive together with the screens. */
export type { ImportRunRegistry } from "../import-run/registry";

export type { ToolState } from "./state";

/** The portal operations a tool may run inside a portal job or lease. */
export type ToolClient = Pick<
  PortalCommands,
  | "cancelInvoice"
  | "createDraftInvoice"
  | "getDrafts"
  | "getInvoiceDetail"
  | "getInvoiceHTML"
  | "getTaxpayer"
  | "startSMSSign"
  | "verifyAndSign"
>;

export interface CompanyRow {
  active: boolean;
  gibLogin: "ready" | "needs-login";
  gibTaxID?: string;
  id: string;
  legalName: string;
  name: string;
  taxID: string;
}

export interface ToolCompany {
  companyInfo: CompanyInfo;
  customers: Customer[];
  gibIdentity?: GibIdentity;
  hasCredentials: boolean;
  id: string;
  name: string;
  services: Service[];
}

export type DownloadFormat = "korvane-pdf" | "earsiv-pdf" | "earsiv-zip";

export interface ToolDownloadRequest {
  format: DownloadFormat;
  invoice: PortalInvoiceRow;
  language: "tr" | "en" | "both";
}

export interface ToolLease {
  session: PortalSession;
  release(error?: unknown): void;
}

export interface GibJobOptions {
  background?: boolean;
}

export type ToolActionEvent =
  | { kind: "signing-requested"; count: number; drafts: string[]; expiresAt: number; operationId: string }
  | { kind: "signed"; invoices: { number: string; recipient: string; status: string; uuid: string }[] }
  | { kind: "draft-deleted"; number: string; uuid: string }
  | { kind: "customer-deleted"; name: string }
  | { kind: "service-deleted"; name: string }
  | { kind: "company-details-updated" }
  | { kind: "gib-session-closed" };

export type Update<T> = (current: T) => T;

export interface McpToolContext {
  actionsAllowed(): boolean;
  client: ToolClient;
  companies(): CompanyRow[];
  company(): ToolCompany;
  /** Logs the company in afresh (an open session is ended first), so a finished call proves the stored login. */
  checkLogin(signal: AbortSignal): Promise<void>;
  forCompany(text: string): McpToolContext | "ambiguous" | null;
  currencyRate(code: string, date: Date): Promise<number | undefined>;
  download(request: ToolDownloadRequest): Promise<SavedFile>;
  forceLogout(): Promise<void>;
  gib<T>(job: (session: PortalSession) => Promise<T>, signal: AbortSignal, options?: GibJobOptions): Promise<T>;
  imports: ImportRunRegistry;
  /** The due date stored for an invoice the application created (DD/MM/YYYY), if any. */
  invoiceDueDate(ettn: string): string | undefined;
  lease(signal: AbortSignal): Promise<ToolLease>;
  newId(): string;
  now(): Date;
  onAction(event: ToolActionEvent): void;
  onDraftCreated(result: { date: string; uuid: string }, form: InvoiceForm): Promise<void>;
  /**
   * The three setters store the change at once: null when it was stored, else the text that says why
   * it was not, and then nothing was changed.
   */
  setCompanyInfo(update: Update<CompanyInfo>): string | null;
  setCustomers(update: Update<Customer[]>): string | null;
  setServices(update: Update<Service[]>): string | null;
  state: ToolState;
}
