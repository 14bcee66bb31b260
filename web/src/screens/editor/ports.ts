// What the editor needs from modules built beside it, as small interfaces with the application's own as the
// default: the store, the credentials guard, the SMS signing of the invoice detail and the own-PDF download.
// Tests install their own with `provideEditorServices`.
import { toast } from "@korvane/ui";
import { useRequireCredentials } from "../../guard/index.ts";
import type { PdfModel } from "../../invoice/invoice-shapes.ts";
import { showProgressToast, showSavedToast } from "../../invoice-files/toasts.tsx";
import { getStore, setInvoiceDueDate, useStore, type StoreApi } from "../../store/index.ts";
import { useSMSSigning, type SmsSigning } from "../invoices/sms-signing.tsx";

export type { SmsSigning };

/** The members of the application store that the editor reads and writes: the store's own interface. */
export type EditorStore = StoreApi;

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

let services: EditorServices = {
  useStore,
  getStore,
  useRequireCredentials,
  useSMSSigning,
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
