// Reading portal list rows with the invoice list's own status rules.
import { invoiceStatus } from "../invoice/invoice-list";
import type { PortalInvoiceRow } from "./commands";

export { cancellationState, rowText, sortInvoiceRows } from "../invoice/invoice-list";

/** Signed and not cancelled: a pending cancellation still counts as signed. */
export function isSignedRow(row: PortalInvoiceRow): boolean {
  return invoiceStatus(row).filter === "onaylandi";
}
