// The own invoice PDF. Heavy (the layout engine and its fonts): load it with import() on first use.
export { ClassicInvoicePage } from "./classic.tsx";
export { cleanPdfModel, cleanPdfText } from "./clean-text.ts";
export { InvoicePdfDocument } from "./document.tsx";
export { FIGURES_FONT, setInvoiceFontFiles, TEXT_FONT, type InvoiceFontFiles } from "./fonts.ts";
export { MinimalInvoicePage } from "./minimal.tsx";
export { downloadInvoicePDF, renderInvoicePDF } from "./render.tsx";
export { buildInvoicePdfView, type InvoicePdfView } from "./view.ts";
