// The own invoice PDF as one document: the company's design, its metadata and the pages.
import { Document } from "@react-pdf/renderer";

import { pickPdfStyle, type PdfModel } from "../invoice/index.ts";
import { ClassicInvoicePage } from "./classic.tsx";
import { MinimalInvoicePage } from "./minimal.tsx";
import { buildInvoicePdfView } from "./view.ts";

export function InvoicePdfDocument({ model }: { model: PdfModel }) {
  const view = buildInvoicePdfView(model);
  const Pages = pickPdfStyle(model.company.pdfStyle) === "minimal" ? MinimalInvoicePage : ClassicInvoicePage;
  const title = model.gibNumber ? `${view.t.invoice} ${model.gibNumber}` : view.t.invoice;
  return (
    <Document
      title={title}
      {...(model.company.name !== "" ? { author: model.company.name } : {})}
      language={model.language === "en" ? "en" : "tr"}
    >
      <Pages model={model} view={view} />
    </Document>
  );
}
