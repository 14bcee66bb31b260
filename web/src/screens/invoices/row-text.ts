// How one portal list row reads in the list and in the detail header.
import { UNNAMED_CUSTOMER_TEXT } from "../../invoice/customers";
import { formatLongDate } from "../../invoice/dates";
import { invoiceStatus, rowText } from "../../invoice/invoice-list";
import type { PortalInvoiceRow } from "../../portal/commands";

export function rowTitle(row: PortalInvoiceRow): string {
  return rowText(row.aliciUnvanAdSoyad) || UNNAMED_CUSTOMER_TEXT;
}

/** The present parts among the number, the long date, the extra parts and the status hint, joined by " · ". */
export function rowSubtitle(row: PortalInvoiceRow, ...extra: Array<string | undefined>): string {
  const date = rowText(row.belgeTarihi);
  return [rowText(row.belgeNumarasi), date && formatLongDate(date), ...extra, invoiceStatus(row).hint]
    .filter((part): part is string => typeof part === "string" && part !== "")
    .join(" · ");
}
