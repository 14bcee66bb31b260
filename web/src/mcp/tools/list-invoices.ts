import { calendarDaysBetween, parsePortalDate } from "../../invoice/dates";
import { matchesStatusFilter, sortInvoiceRows } from "../../invoice/invoice-list";
import type { PortalInvoiceRow } from "../../portal/commands";
import { choiceArgument, dateArgument, textArgument } from "../args";
import { defineTool, matchesWords, toolResult } from "../framework";
import { z } from "../zod";
import { STATUS_ARGUMENT_FILTERS, statusWord } from "./invoice-rows";

export const MAX_RANGE_DAYS = 31;

const text = (value: unknown) => (typeof value === "string" ? value : undefined);

function invoiceRowView(row: PortalInvoiceRow): Record<string, unknown> {
  return {
    date: text(row.belgeTarihi)?.replaceAll("-", "/"),
    number: text(row.belgeNumarasi),
    onayDurumu: text(row.onayDurumu),
    recipient: text(row.aliciUnvanAdSoyad),
    status: statusWord(row),
    taxID: text(row.aliciVknTckn),
    uuid: text(row.ettn),
  };
}

export const listInvoices = defineTool({
  name: "list_invoices",
  description:
    "List e-Arşiv invoices on the GİB portal for a date range of at most 31 days, newest first. Each row has the uuid (ETTN), document number, date, recipient, and status: Taslak (unsigned draft), Onaylı (signed; Onaylı (iptal aşamasında) while a cancellation request waits), İptal edildi (signed, then cancelled) or Silindi (deleted draft). Filter by status and by words of the recipient's name or VKN/TCKN.",
  annotations: { openWorldHint: true, readOnlyHint: true },
  inputSchema: z
    .object({
      endDate: dateArgument.describe("End date in DD/MM/YYYY format (e.g. '20/03/2026')"),
      query: textArgument().optional().describe("Words of the recipient's name or its VKN/TCKN; all of them must match"),
      startDate: dateArgument.describe("Start date in DD/MM/YYYY format (e.g. '01/03/2026')"),
      status: choiceArgument(["draft", "signed", "cancelled", "deleted"])
        .optional()
        .describe(
          "Only invoices with this status: draft (Taslak), signed (Onaylı), cancelled (İptal edildi), deleted (Silindi)",
        ),
    })
    .superRefine(({ startDate, endDate }, ctx) => {
      const start = parsePortalDate(startDate);
      const end = parsePortalDate(endDate);
      if (!start || !end) return;
      const days = calendarDaysBetween(start, end) + 1;
      if (days < 1)
        ctx.addIssue({ code: "custom", path: ["startDate"], message: "Başlangıç tarihi bitiş tarihinden sonra olamaz." });
      else if (days > MAX_RANGE_DAYS)
        ctx.addIssue({ code: "custom", path: ["endDate"], message: "Tarih aralığı iki uç dahil en çok 31 gün olabilir." });
    }),
  gib: true,
  summarize: ({ startDate, endDate }) => `${startDate} ile ${endDate} arası`,
  async run(context, { endDate, query, startDate, status }, signal) {
    const rows = await context.gib((session) => context.client.getDrafts(session, startDate, endDate, { signal }), signal);
    const kept = sortInvoiceRows(rows)
      .filter((row) => status === undefined || matchesStatusFilter(row, STATUS_ARGUMENT_FILTERS[status]))
      .filter((row) => matchesWords(query, text(row.aliciUnvanAdSoyad), text(row.aliciVknTckn)));
    return toolResult({ endDate, invoices: kept.map(invoiceRowView), startDate }, `${kept.length} fatura`);
  },
});
