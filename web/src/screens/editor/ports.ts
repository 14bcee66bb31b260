// What the editor needs from modules built beside it (the store, the credentials guard, the SMS signing of the
// invoice detail, the due-date memory), as small interfaces. The application installs the real ones once with
// `provideEditorServices`; tests install their own.
import type { ReactNode } from "react";
import type {
  AdvancedFields,
  CompanyInfo,
  Customer,
  Entity,
  InvoiceDateRange,
  InvoiceForm,
  InvoiceItem,
  InvoiceRecipient,
  InvoiceSettings,
  InvoiceSource,
  Service,
} from "../../records/index.ts";
import type { PortalSession } from "../../portal/client.ts";
import type { PdfModel } from "../../invoice/conversions.ts";

type Update<T> = T | ((previous: T) => T);

/** The members of the application store that the editor reads and writes. */
export interface EditorStore {
  entities: Entity[];
  activeEntityId: string;
  activeEntity: Entity;
  hasCredentials: boolean;
  getCredentials(id: string): Promise<{ username: string; password: string }>;
  companyInfo: CompanyInfo;
  savedRecipients: Customer[];
  savedItems: Service[];
  updateEntity(id: string, updater: (entity: Entity) => Entity): void;
  recipient: InvoiceRecipient;
  setRecipient(value: Update<InvoiceRecipient>): void;
  invoiceSettings: InvoiceSettings;
  setInvoiceSettings(value: Update<InvoiceSettings>): void;
  items: InvoiceItem[];
  setItems(value: Update<InvoiceItem[]>): void;
  note: string;
  setNote(value: Update<string>): void;
  advancedFields: AdvancedFields;
  setAdvancedFields(value: Update<AdvancedFields>): void;
  invoiceStarted: boolean;
  invoiceFormRevision: number;
  invoiceSource: InvoiceSource | null | undefined;
  invoiceDateRange: InvoiceDateRange;
  setInvoiceDateRange(value: Update<InvoiceDateRange>): void;
  restoreInvoiceDraft(form: InvoiceForm, source: InvoiceSource | null | undefined): void;
  resetInvoiceForm(): InvoiceForm;
  startBlankInvoice(): void;
  startInvoiceFor(customer: Customer): void;
  loadFromGIBInvoice(detail: unknown): void;
  newId(): string;
}

/** The SMS signing hook of the invoice detail: `sign` leases the portal session, runs `prepare` on it and, when
 *  it yields invoices to sign, asks for the SMS code. None when the component went away first. */
export interface SmsSigning {
  dialog: ReactNode;
  sending: boolean;
  sign<T>(
    prepare: (session: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>,
  ): Promise<{ signed: boolean; value: T } | undefined>;
}

export interface EditorServices {
  useStore(): EditorStore;
  /** The store as it is now, for work that outlives the editor (a submission finishing after the user left). */
  getStore(): EditorStore;
  /** A function that answers whether portal credentials exist, opening the guard's dialog when they do not. */
  useRequireCredentials(): () => boolean;
  useSMSSigning(): SmsSigning;
  setInvoiceDueDate(ettn: string, date: string): void;
  /** Builds and saves the application's own PDF of the model, with its progress and result toasts. */
  downloadInvoicePdf(model: PdfModel): Promise<void>;
}

function missing(name: string): never {
  throw new Error(`${name} is not provided to the invoice editor`);
}

let services: EditorServices = {
  useStore: () => missing("useStore"),
  getStore: () => missing("getStore"),
  useRequireCredentials: () => missing("useRequireCredentials"),
  useSMSSigning: () => missing("useSMSSigning"),
  setInvoiceDueDate: () => missing("setInvoiceDueDate"),
  downloadInvoicePdf: async () => missing("downloadInvoicePdf"),
};

export function provideEditorServices(next: Partial<EditorServices>): void {
  services = { ...services, ...next };
}

export function editorServices(): EditorServices {
  return services;
}

export const useEditorStore = (): EditorStore => services.useStore();
