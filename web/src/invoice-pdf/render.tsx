// Own-PDF renders, strictly one after another: the layout engine's fonts are shared state, and two
// quick clicks must still give two whole files.
import { pdf } from "@react-pdf/renderer";

import { invoicePdfFileName, recipientFileTitle, type PdfModel } from "../invoice/index.ts";
import { saveFile, type SavedFile } from "../native/save-file.ts";
import { cleanPdfModel } from "./clean-text.ts";
import { InvoicePdfDocument } from "./document.tsx";
import { prepareInvoiceFonts, textFontGlyphCheck } from "./fonts.ts";

let chain: Promise<unknown> = Promise.resolve();

async function render(model: PdfModel): Promise<Blob> {
  await prepareInvoiceFonts();
  const cleaned = cleanPdfModel(model, textFontGlyphCheck());
  return pdf(<InvoicePdfDocument model={cleaned} />).toBlob();
}

/** The PDF of the model; a failed render fails only its own caller, the next one still runs. */
export function renderInvoicePDF(model: PdfModel): Promise<Blob> {
  const rendered = chain.then(() => render(model));
  chain = rendered.catch(() => undefined);
  return rendered;
}

export async function downloadInvoicePDF(model: PdfModel, fileName?: string): Promise<SavedFile> {
  const name =
    fileName ??
    invoicePdfFileName({
      companyName: model.company.name,
      date: model.date,
      entityName: model.entityName,
      gibNumber: model.gibNumber,
      language: model.language,
      recipientTitle: recipientFileTitle(model.recipient),
    });
  return saveFile(await renderInvoicePDF(model), name);
}
