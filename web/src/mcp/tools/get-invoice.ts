import { fromPortalDetail } from "../../invoice/invoice-shapes";
import { customerDisplayName } from "../../invoice/customers";
import { roundMoney } from "../../invoice/money";
import { parseRateNumber } from "../../invoice/numbers";
import { choiceArgument, uuidArgument } from "../args";
import { defineTool, toolResult } from "../framework";
import { z } from "../zod";
import { invoiceNumber, readInvoice, statusWord, unlessNotFound } from "./invoice-rows";

const textMember = (detail: unknown, key: string): string => {
  const value = typeof detail === "object" && detail !== null ? (detail as Record<string, unknown>)[key] : undefined;
  return typeof value === "string" ? value : "";
};

export const getInvoice = defineTool({
  name: "get_invoice",
  description:
    "One invoice from GİB by its uuid: recipient, lines, totals, status and note ('summary', the default), or GİB's own HTML rendering ('html').",
  annotations: { openWorldHint: true, readOnlyHint: true },
  inputSchema: z.object({
    format: choiceArgument(["summary", "html"]).optional().describe("'summary' (default) or 'html', GİB's printable page"),
    uuid: uuidArgument,
  }),
  gib: true,
  run: (context, { format = "summary", uuid }, signal) => unlessNotFound(uuid, async () => {
    const read = await context.gib(async (session) => {
      const found = await readInvoice(context, session, uuid);
      if (format !== "html") return { ...found, html: undefined };
      const status = typeof found.row?.onayDurumu === "string" ? found.row.onayDurumu : "Onaylanmadı";
      return { ...found, html: await context.client.getInvoiceHTML(session, uuid, status) };
    }, signal);
    const number = invoiceNumber(read.detail, read.row);
    if (format === "html") {
      // The page exactly as the portal sent it: an agent may render or parse it itself.
      const page = typeof read.html === "string" ? read.html : "";
      return { content: [{ text: page, type: "text" }], activity: number };
    }
    const invoice = fromPortalDetail(read.detail);
    const rate = parseRateNumber(invoice.settings.currencyRate);
    const note = invoice.note;
    const time = textMember(read.detail, "saat");
    return toolResult(
      {
        currency: invoice.settings.currency,
        currencyRate: rate !== undefined && rate !== 0 ? rate : undefined,
        date: read.date,
        invoiceType: invoice.settings.invoiceType,
        items: invoice.items.map((item) => ({
          discountAmount: item.discountAmount === 0 ? undefined : item.discountAmount,
          name: item.name,
          quantity: item.quantity,
          unitPrice: item.unitPrice,
          unitType: item.unitType,
          VATRate: item.VATRate,
        })),
        note: note === "" ? undefined : note,
        number,
        recipient: invoice.recipient,
        recipientName: customerDisplayName(invoice.recipient),
        status: read.row ? statusWord(read.row) : undefined,
        subtotal: roundMoney(invoice.subtotal),
        time: time === "" ? undefined : time,
        total: roundMoney(invoice.total),
        uuid,
        vat: roundMoney(invoice.vat),
      },
      number,
    );
  }),
});
