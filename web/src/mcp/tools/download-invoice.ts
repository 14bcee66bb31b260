import { fromPortalDetail } from "../../invoice/invoice-shapes";
import { customerDisplayName, customerPdfLanguage, findSavedCustomer } from "../../invoice/customers";
import { invoiceStatus } from "../../invoice/invoice-list";
import { choiceArgument, uuidArgument } from "../args";
import type { DownloadFormat } from "../context-types";
import { defineTool, toolError, toolResult } from "../framework";
import { z } from "../zod";
import { invoiceNotFoundText, readInvoice, rowEttn, unlessNotFound } from "./invoice-rows";

export const DOWNLOAD_TEXTS = {
  notFound: invoiceNotFoundText,
  notSigned: (status: string) =>
    `${status} durumundaki faturanın indirilecek bir belgesi yok. Önizleme için get_invoice’ı html ile kullan.`,
  cancelled: "İptal edilen faturanın Korvane PDF’i yok. earsiv-pdf ile e-Arşiv PDF’ini indir.",
  saved: "İndirilenler’e kaydedildi.",
} as const;

const FORMAT_SUMMARIES: Record<DownloadFormat, string> = {
  "korvane-pdf": "Korvane PDF",
  "earsiv-pdf": "e-Arşiv PDF",
  "earsiv-zip": "GİB ZIP",
};

export const downloadInvoice = defineTool({
  name: "download_invoice",
  description:
    "Save a signed invoice's document into the user's Downloads folder, as Korvane's İndir does, and return the file's path. 'korvane-pdf' (default): Korvane's own PDF with the company's details and bank account, in Turkish, English or both (default: the customer's language). 'earsiv-pdf': GİB's e-Arşiv page as a PDF. 'earsiv-zip': GİB's own zip. Drafts and deleted drafts have no document; a cancelled invoice has the e-Arşiv ones only. A file of the same name is never overwritten.",
  annotations: { destructiveHint: false, openWorldHint: true },
  inputSchema: z.object({
    format: choiceArgument(["korvane-pdf", "earsiv-pdf", "earsiv-zip"])
      .optional()
      .describe("'korvane-pdf' (default), 'earsiv-pdf' or 'earsiv-zip'"),
    language: choiceArgument(["tr", "en", "both"])
      .optional()
      .describe("Korvane PDF's language: tr, en or both. Defaults to the customer's."),
    uuid: uuidArgument,
  }),
  gib: true,
  summarize: ({ format = "korvane-pdf" }) => FORMAT_SUMMARIES[format],
  run: (context, { format = "korvane-pdf", language, uuid }, signal) => unlessNotFound(uuid, async () => {
    const { detail, row } = await context.gib((session) => readInvoice(context, session, uuid), signal);
    if (!row || rowEttn(row) === "") return toolError(DOWNLOAD_TEXTS.notFound(uuid), { code: "not-found" });
    const status = invoiceStatus(row);
    if (status.filter !== "onaylandi" && status.filter !== "iptal")
      return toolError(DOWNLOAD_TEXTS.notSigned(status.label), { code: "not-signed" });
    if (status.filter === "iptal" && format === "korvane-pdf")
      return toolError(DOWNLOAD_TEXTS.cancelled, { code: "cancelled" });
    const { recipient } = fromPortalDetail(detail);
    const saved = findSavedCustomer(
      context.company().customers,
      recipient.taxIDOrTRID,
      customerDisplayName(recipient),
      recipient.country,
    );
    const file = await context.download({
      format,
      invoice: row,
      language: language ?? customerPdfLanguage(saved ?? recipient),
    });
    return toolResult({ file: file.name, message: DOWNLOAD_TEXTS.saved, path: file.path, uuid }, file.name);
  }),
});
