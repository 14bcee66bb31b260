import { addDays, formatPortalDate, parsePortalDate } from "../../invoice/dates";
import { invoiceStatus, rowText } from "../../invoice/invoice-list";
import { DEFAULT_CANCEL_REASON, type PortalInvoiceRow } from "../../portal/commands";
import { dateArgument, textArgument, uuidArgument } from "../args";
import { defineTool, toolError, toolResult } from "../framework";
import { z } from "../zod";
import { afterConfirmed, sameUuid } from "./invoice-rows";
import { LATE_CHECK } from "./invoice-args";

export const DELETE_TEXTS = {
  notFound: (uuid: string, start: string, end: string) =>
    `${uuid} ETTN’li fatura ${start} ile ${end} arasında bulunamadı. ETTN’yi ve tarihi list_invoices ile kontrol et.`,
  notADraft: (status: string) =>
    `Bu fatura imzasız bir taslak değil (${status}). Korvane yalnızca taslakları siler; onaylı bir faturayı GİB portalından iptal et.`,
  deleted: "Taslak silindi.",
  afterDeleteFailed: (reason: string) =>
    `Taslak GİB’de silindi, ama Korvane’deki sonraki adımlar tamamlanamadı: ${reason}. Silmeyi tekrarlama.`,
} as const;

const SEARCH_AROUND_DAYS = 7;
const SEARCH_BACK_DAYS = 90;
const UNSIGNED = "Onaylanmadı";

export const deleteDraft = defineTool({
  name: "delete_draft",
  description:
    "Delete an UNSIGNED draft on GİB by its uuid; it shows as Silindi afterwards. Signed (Onaylı) invoices are refused: a signed invoice is cancelled on the GİB portal. Needs Ajanlar onaylayabilir ve silebilir switched on in Korvane.",
  annotations: { destructiveHint: true, idempotentHint: true, openWorldHint: true },
  inputSchema: z.object({
    date: dateArgument
      .optional()
      .describe("Invoice date DD/MM/YYYY to narrow the search. If omitted, searches the last 90 days."),
    reason: textArgument().min(1).optional().describe("Why it is deleted. Defaults to 'Taslak silindi'."),
    uuid: uuidArgument,
  }),
  gib: true,
  lateCheck: LATE_CHECK,
  limit: { max: 10, windowMs: 60_000 },
  async run(context, { date, reason, uuid }, signal) {
    const given = date !== undefined ? parsePortalDate(date) : undefined;
    const today = context.now();
    const start = formatPortalDate(given ? addDays(given, -SEARCH_AROUND_DAYS) : addDays(today, -SEARCH_BACK_DAYS));
    const end = formatPortalDate(given ? addDays(given, SEARCH_AROUND_DAYS) : today);

    // Found and deleted in one job, so that nothing else runs on the session in between.
    const found = await context.gib(async (session): Promise<{ row?: PortalInvoiceRow; deleted: boolean }> => {
      const rows = await context.client.getDrafts(session, start, end, { signal });
      const row = rows.find(
        (candidate) => sameUuid(rowText(candidate.ettn), uuid) || sameUuid(rowText(candidate.faturaUuid), uuid),
      );
      if (!row || row.onayDurumu !== UNSIGNED) return { ...(row ? { row } : {}), deleted: false };
      await context.client.cancelInvoice(session, reason ?? DEFAULT_CANCEL_REASON, row);
      return { row, deleted: true };
    }, signal);

    if (!found.row) return toolError(DELETE_TEXTS.notFound(uuid, start, end), { code: "not-found" });
    if (!found.deleted) {
      // The approval alone: a cancellation request does not make a signed invoice a draft.
      const status = invoiceStatus({ onayDurumu: found.row.onayDurumu }).label;
      return toolError(DELETE_TEXTS.notADraft(status), { code: "not-a-draft" });
    }
    const number = rowText(found.row.belgeNumarasi);
    const failed = await afterConfirmed(() => context.onAction({ kind: "draft-deleted", number, uuid }));
    return toolResult(
      {
        message: DELETE_TEXTS.deleted,
        uuid,
        warning: failed !== undefined ? DELETE_TEXTS.afterDeleteFailed(failed) : undefined,
      },
      `${number || uuid} silindi`,
    );
  },
});
