import { parsePortalDate, formatPortalDate } from "../../invoice/dates";
import { formatRate } from "../../invoice/numbers";
import { TCMBRateError } from "../../rates/tcmb";
import { currencyArgument, dateArgument } from "../args";
import { defineTool, toolError, toolResult } from "../framework";
import { z } from "../zod";

export const getExchangeRate = defineTool({
  name: "get_exchange_rate",
  description:
    "TCMB's buying rate (döviz alış) that Korvane uses for an invoice dated `date`: the previous business day's bulletin, the one the invoice day's Resmî Gazete carries. The same rate create_invoice takes.",
  annotations: { openWorldHint: true, readOnlyHint: true },
  inputSchema: z.object({
    currency: currencyArgument
      .refine((code) => code !== "TRY", "TRY için kur gerekmez: lira faturada kur yok.")
      .describe("Currency code, e.g. USD or EUR (any case)"),
    date: dateArgument.optional().describe("Invoice date DD/MM/YYYY. Defaults to today."),
  }),
  gib: false,
  summarize: ({ currency }) => currency,
  async run(context, { currency, date }) {
    const invoiceDate = (date !== undefined ? parsePortalDate(date) : undefined) ?? context.now();
    const failed = () =>
      toolError(`TCMB’nin ${currency} kuru alınamadı. Biraz sonra tekrar dene.`, { code: "currency-rate" });
    // The bulletin came but has no such row: asking again cannot help.
    const unpublished = () =>
      toolError(
        `TCMB ${currency} için kur yayımlamıyor: bu tarihin bülteninde ${currency} yok. Faturada kuru create_invoice’a currencyRate ile ver.`,
        { code: "currency-not-published" },
      );
    let rate: number | undefined;
    try {
      rate = await context.currencyRate(currency, invoiceDate);
    } catch (error) {
      if (error instanceof TCMBRateError) return toolError(error.message, { code: "currency-rate" });
      return failed();
    }
    if (rate === undefined) return unpublished();
    return toolResult(
      { currency, invoiceDate: formatPortalDate(invoiceDate), rate },
      `${currency} ${formatRate(rate)}`,
    );
  },
});
