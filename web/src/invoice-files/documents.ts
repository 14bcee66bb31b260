// The documents of one portal invoice: the own PDF with the portal's number, ETTN and QR code, the
// portal's e-Arşiv PDF and its ZIP. No React here: the agent tools call these too.
import {
  earsivFileName,
  roundMoney,
  rowText,
  type PdfLanguage,
  type PdfModel,
  type PortalInvoice,
} from "../invoice/index.ts";
import { htmlToPdf } from "../native/documents.ts";
import { saveFile, type SavedFile } from "../native/save-file.ts";
import type { PortalInvoiceRow } from "../portal/commands.ts";
import { extractQrValue } from "../portal/invoice-html.ts";
import type { CompanyInfo } from "../records/index.ts";
import { getInvoiceDueDate } from "../store/due-dates.ts";

/** What the caller knows of one portal invoice. */
export interface InvoiceDownloadContext {
  company: CompanyInfo;
  /** The due date stored for the ETTN (`getInvoiceDueDate`), none when not stored. */
  dueDate?: string | undefined;
  entityName: string;
  invoice: PortalInvoiceRow;
  /** The portal's invoice HTML, already prepared: scripts out, QR image in. */
  readHTML: () => Promise<string>;
}

export type EarsivKind = "pdf" | "zip";

/** The context of a portal invoice with the due date stored for its ETTN, as every caller builds it. */
export function invoiceDownloadContext(
  known: Omit<InvoiceDownloadContext, "dueDate">,
  dueDateOf: (ettn: string) => string | undefined = getInvoiceDueDate,
): InvoiceDownloadContext {
  const ettn = rowText(known.invoice.ettn);
  return { ...known, dueDate: ettn === "" ? undefined : dueDateOf(ettn) };
}

export function toPortalPdfModel(
  context: InvoiceDownloadContext,
  invoice: PortalInvoice,
  language: PdfLanguage,
  qrValue: string | undefined,
): PdfModel {
  const { invoice: row } = context;
  const model: PdfModel = {
    company: context.company,
    date: rowText(row.belgeTarihi),
    entityName: context.entityName,
    ettn: rowText(row.ettn),
    gibNumber: rowText(row.belgeNumarasi),
    grandTotal: invoice.subtotal,
    items: invoice.items.map((line, index) => ({ ...line, id: String(index) })),
    language,
    note: invoice.note,
    paymentTotal: invoice.total,
    recipient: { ...invoice.recipient, id: "" },
    settings: invoice.settings,
    total: roundMoney(invoice.subtotal + invoice.vat),
    totalVAT: invoice.vat,
  };
  if (context.dueDate) model.dueDate = context.dueDate;
  if (qrValue !== undefined) model.qrValue = qrValue;
  return model;
}

export async function downloadOwnPDF(
  context: InvoiceDownloadContext,
  invoice: PortalInvoice,
  language: PdfLanguage,
): Promise<SavedFile> {
  const qrValue = extractQrValue(await context.readHTML());
  const { downloadInvoicePDF } = await import("../invoice-pdf/index.ts");
  return downloadInvoicePDF(toPortalPdfModel(context, invoice, language, qrValue));
}

export async function downloadEarsivDocument(
  context: InvoiceDownloadContext,
  kind: EarsivKind,
  fetchZip: () => Promise<Uint8Array>,
): Promise<SavedFile> {
  const { invoice: row } = context;
  const name = earsivFileName(
    {
      companyName: context.company.name,
      date: rowText(row.belgeTarihi),
      entityName: context.entityName,
      gibNumber: rowText(row.belgeNumarasi),
      recipientTitle: rowText(row.aliciUnvanAdSoyad),
    },
    kind,
  );
  const content =
    kind === "zip"
      ? new Blob([(await fetchZip()) as Uint8Array<ArrayBuffer>], { type: "application/zip" })
      : new Blob([(await htmlToPdf(await context.readHTML())) as Uint8Array<ArrayBuffer>], { type: "application/pdf" });
  return saveFile(content, name);
}
