// What the editor needs from modules built beside it, as small interfaces: the store (wired here), the
// credentials guard, the SMS signing of the invoice detail and the own-PDF download, which the application
// installs with `provideEditorServices`; tests install their own.
import { toast } from "@korvane/ui";
import type { ReactNode } from "react";
import { showProgressToast, showSavedToast } from "../../invoice-files/toasts.tsx";
import { getStore, setInvoiceDueDate, useStore, type StoreApi } from "../../store/index.ts";
import type { PortalSession } from "../../portal/client.ts";
import { GibRunner, useGibAccount } from "../../portal/runner.ts";
import type { PdfModel } from "../../invoice/conversions.ts";

/** The members of the application store that the editor reads and writes: the store's own interface. */
export type EditorStore = StoreApi;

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

export const PDF_FAILED_TEXT = "PDF oluşturulamadı. Tekrar dene.";

let pdfToastSerial = 0;

/** The progress toast, the PDF module loaded on first use, then the saved toast or the failure in its place. */
async function downloadOwnInvoicePdf(model: PdfModel): Promise<void> {
  const id = `editor-pdf-${++pdfToastSerial}`;
  showProgressToast("PDF hazırlanıyor…", id);
  try {
    const { downloadInvoicePDF } = await import("../../invoice-pdf/index.ts");
    showSavedToast(id, "PDF kaydedildi", await downloadInvoicePDF(model));
  } catch {
    toast.error(PDF_FAILED_TEXT, { id });
  }
}

// Until the guard and the SMS signing are installed: a plain check of the credentials, and a signing that
// creates the draft on the active account and leaves it unsigned.
function useCredentialsCheck(): () => boolean {
  const store = useStore();
  return () => store.hasCredentials;
}

function useUnsignedDrafts(): SmsSigning {
  const account = useGibAccount(useStore());
  return {
    dialog: null,
    sending: false,
    sign: async (prepare) => ({ signed: false, value: (await GibRunner.run(account, prepare)).value }),
  };
}

let services: EditorServices = {
  useStore,
  getStore,
  useRequireCredentials: useCredentialsCheck,
  useSMSSigning: useUnsignedDrafts,
  setInvoiceDueDate: (ettn, date) => setInvoiceDueDate(ettn, date),
  downloadInvoicePdf: downloadOwnInvoicePdf,
};

export function provideEditorServices(next: Partial<EditorServices>): void {
  services = { ...services, ...next };
}

export function editorServices(): EditorServices {
  return services;
}

export const useEditorStore = (): EditorStore => services.useStore();
