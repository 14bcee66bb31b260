// Reading portal list rows: the status of a row's cancellation and the list order. Small on
// purpose; the invoice list screen's own status rules build on the same reading of the members.
import { readPortalDate } from "./dates";
import { turkishLower as turkishLowerText } from "./errors";
import type { PortalInvoiceRow } from "./commands";

/** A number or a text as its trimmed text, anything else as the empty text. */
export function rowText(value: unknown): string {
  if (typeof value === "string") return value.trim();
  if (typeof value === "number") return String(value).trim();
  return "";
}

export type CancellationState = "accepted" | "pending" | undefined;

export function cancellationState(row: PortalInvoiceRow): CancellationState {
  const request = rowText(row.iptalItiraz);
  if (request !== "" && request !== "0") return undefined;
  const state = turkishLowerText(rowText(row.iptalItirazDurumu));
  if (state === "1" || state.includes("kabul")) return "accepted";
  if (state === "0" || state.includes("aşama")) return "pending";
  return undefined;
}

/** Signed and not cancelled: a pending cancellation still counts as signed. */
export function isSignedRow(row: PortalInvoiceRow): boolean {
  return row.onayDurumu === "Onaylandı" && cancellationState(row) !== "accepted";
}

function rowTime(row: PortalInvoiceRow): number {
  return readPortalDate(row.belgeTarihi)?.getTime() ?? 0;
}

/** Newest first; on one day the greater invoice number first; otherwise the given order. */
export function sortInvoiceRows(rows: readonly PortalInvoiceRow[]): PortalInvoiceRow[] {
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => {
      const byTime = rowTime(b.row) - rowTime(a.row);
      if (byTime !== 0) return byTime;
      const byNumber = rowText(b.row.belgeNumarasi).localeCompare(rowText(a.row.belgeNumarasi), "tr");
      return byNumber !== 0 ? byNumber : a.index - b.index;
    })
    .map(({ row }) => row);
}
