// Portal invoice rows as the agent tools read them: the status words and their filters, and one
// invoice's detail with its row of the list.
import { invoiceStatus, rowText, statusText, type StatusFilterValue } from "../../invoice/invoice-list";
import type { PortalSession } from "../../portal/client";
import { isGibError } from "../../portal/errors";
import { toolError, type ToolOutput } from "../framework";
import type { PortalInvoiceRow } from "../../portal/commands";
import type { McpToolContext } from "../context-types";

/** The status argument of the tools, onto the filters of the invoice list. */
export const STATUS_ARGUMENT_FILTERS = {
  draft: "onaylanmadi",
  signed: "onaylandi",
  cancelled: "iptal",
  deleted: "silindi",
} as const satisfies Record<string, StatusFilterValue>;

export type StatusArgument = keyof typeof STATUS_ARGUMENT_FILTERS;

export function statusWord(row: PortalInvoiceRow): string {
  return statusText(invoiceStatus(row));
}

export const rowEttn = (row: PortalInvoiceRow): string => rowText(row.ettn);

/** UUIDs are the same whatever the case of their hex digits. */
export const sameUuid = (a: string, b: string): boolean => a.toLowerCase() === b.toLowerCase();

export const invoiceNotFoundText = (uuid: string) =>
  `${uuid} ETTN’li fatura GİB’de bulunamadı. ETTN’yi list_invoices ile kontrol et.`;

export const invoiceNotFound = (uuid: string): ToolOutput => toolError(invoiceNotFoundText(uuid), { code: "not-found" });

/**
 * The body's answer, or the tool's own hint when the portal does not know the ETTN: the screens'
 * "refresh the list" means nothing to an agent.
 */
export async function unlessNotFound(uuid: string, body: () => Promise<ToolOutput>): Promise<ToolOutput> {
  try {
    return await body();
  } catch (error) {
    if (isGibError(error) && error.code === "not-found") return invoiceNotFound(uuid);
    throw error;
  }
}

/** The detail's invoice date as the portal wrote it, or empty. */
export function detailDate(detail: unknown): string {
  const date = typeof detail === "object" && detail !== null ? (detail as Record<string, unknown>).faturaTarihi : undefined;
  return typeof date === "string" ? date : "";
}

/** The row of one invoice in the list of its own day, if the portal lists it. */
export async function rowOfDay(
  context: McpToolContext,
  session: PortalSession,
  date: string,
  uuid: string,
): Promise<PortalInvoiceRow | undefined> {
  if (date === "") return undefined;
  const rows = await context.client.getDrafts(session, date, date);
  return rows.find((row) => sameUuid(rowEttn(row), uuid));
}

export interface InvoiceWithRow {
  date: string;
  detail: unknown;
  row: PortalInvoiceRow | undefined;
}

/** The detail, and the row of its day; a failing listing counts as no row. */
export async function readInvoice(context: McpToolContext, session: PortalSession, uuid: string): Promise<InvoiceWithRow> {
  const detail = await context.client.getInvoiceDetail(session, uuid);
  const date = detailDate(detail);
  const row = await rowOfDay(context, session, date, uuid).catch(() => undefined);
  return { date, detail, row };
}

/** The detail's document number when it has one, else the row's. */
export function invoiceNumber(detail: unknown, row: PortalInvoiceRow | undefined): string {
  const own = typeof detail === "object" && detail !== null ? (detail as Record<string, unknown>).belgeNumarasi : undefined;
  if (typeof own === "string" && own !== "") return own;
  return row ? rowText(row.belgeNumarasi) : "";
}

/** What follows a change the portal already confirmed: its failure is told, never a failed call. */
export async function afterConfirmed(step: () => unknown): Promise<string | undefined> {
  try {
    await step();
    return undefined;
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    return text === "" ? "bilinmeyen hata" : text;
  }
}
