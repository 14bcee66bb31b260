// The arguments of the tools that make drafts, and the way the invoice form's problems are put back
// under the names of those arguments.
import { lineTotals, roundMoney } from "../../invoice/money";
import {
  ARGUMENT_TEXTS,
  choiceArgument,
  currencyArgument,
  hasTwoDecimals,
  pastDateArgument,
  taxIdArgument,
  textArgument,
  timeArgument,
  unitArgument,
} from "../args";
import { TEXT_LIMITS } from "../../records/text-limits";
import { z } from "../zod";

/** Where an agent sees whether a portal change went through when the portal did not answer in time. */
export const LATE_CHECK = "list_invoices ile";

export const INVOICE_TEXTS = {
  discountOverGross: "İskonto satır tutarını geçemez.",
  discountMismatch: "İskonto tutarı iskonto oranına uymuyor. İkisinden yalnızca birini ver.",
  oneRecipient: "customerId ya da recipient’tan yalnızca birini ver.",
  taxID: "VKN 10, TCKN 11 haneli olur. Yalnızca rakam yaz.",
  rateFormat: "Kuru noktalı bir sayı olarak yaz, örneğin 41.5230.",
  ratePositive: "Kur sıfırdan büyük olmalı.",
} as const;

const RATE_PATTERN = /^\d+(?:\.\d+)?$/;

// A number as get_exchange_rate and get_invoice answer it, or its text; either way a number from here on.
const rateArgument = z
  .union([
    z
      .string()
      .regex(RATE_PATTERN, INVOICE_TEXTS.rateFormat)
      .refine((text) => !RATE_PATTERN.test(text) || Number(text) > 0, INVOICE_TEXTS.ratePositive),
    z.number().gt(0),
  ])
  .transform((rate) => Number(rate));

export const lineItemArgument = z
  .object({
    discountAmount: z.number().min(0).optional().describe("Discount amount in currency units"),
    discountRate: z
      .number()
      .min(0)
      .max(100)
      .optional()
      .describe("Discount rate as percentage. Derives the discount amount when that is omitted."),
    discountReason: textArgument().optional().describe("Reason for discount"),
    gtip: textArgument().optional().describe("Customs tariff code (GTIP), for goods export invoices"),
    name: textArgument().min(1).describe("Product or service name"),
    quantity: z.number().gt(0).describe("Quantity"),
    unitPrice: z
      .number()
      .gt(0)
      .max(1_000_000_000)
      .refine(hasTwoDecimals, ARGUMENT_TEXTS.twoDecimals)
      .describe("Unit price excluding VAT, at most two decimals"),
    unitType: unitArgument
      .optional()
      .describe("GİB unit code: 'C62' (piece, default), 'HUR' (hour), 'DAY' (day), 'MON' (month), 'ANN' (year)"),
    VATRate: z
      .number()
      .int()
      .min(0)
      .max(100)
      .optional()
      .describe(
        "VAT rate as a whole percentage: 20, 10, 1 or 0. Defaults to 0 on İstisna invoices, else the customer's rate, else 20.",
      ),
  })
  .superRefine((line, ctx) => {
    const { quantity, unitPrice, discountAmount, discountRate } = line;
    // The rules read the line's amounts: a line whose own numbers are refused has nothing to compare.
    if (!(quantity > 0) || !(unitPrice > 0)) return;
    const gross = lineTotals({ quantity, unitPrice }).gross;
    const amount = discountAmount ?? 0;
    if (amount > gross) {
      ctx.addIssue({ code: "custom", path: ["discountAmount"], message: INVOICE_TEXTS.discountOverGross });
    } else if (discountAmount !== undefined && discountRate !== undefined) {
      if (roundMoney((gross * discountRate) / 100) !== discountAmount)
        ctx.addIssue({ code: "custom", path: ["discountAmount"], message: INVOICE_TEXTS.discountMismatch });
    }
  });

export type LineItemArgument = z.output<typeof lineItemArgument>;

export const recipientArgument = z.object({
  city: textArgument().optional().describe("City"),
  country: textArgument()
    .optional()
    .describe("Country in Turkish or English, e.g. 'Almanya', 'Germany', 'ABD'. Needed for customers abroad."),
  district: textArgument().optional().describe("District"),
  fullAddress: textArgument().min(1).describe("Full address"),
  name: textArgument().optional().describe("First name, for a person"),
  surname: textArgument().optional().describe("Last name, for a person"),
  taxIDOrTRID: taxIdArgument(INVOICE_TEXTS.taxID)
    .describe("VKN (10 digits) or TCKN (11 digits); 2222222222 for any customer abroad"),
  taxOffice: textArgument().optional().describe("Tax office (vergi dairesi)"),
  title: textArgument().optional().describe("Company name (unvan). For a person, give name and surname instead."),
});

export type RecipientArgument = z.output<typeof recipientArgument>;

export const DUE_DAYS_DESCRIPTION = "Payment due this many days after the invoice date, printed on Korvane's PDF only";
export const INVOICE_DATE_DESCRIPTION = "Invoice date DD/MM/YYYY, not after today. Defaults to today.";
export const dueDaysArgument = z.number().int().min(0).max(365);

export const createInvoiceArguments = z
  .object({
    currency: currencyArgument
      .optional()
      .describe("Currency code (TRY, USD, EUR, ...; any case). Defaults to the customer's currency, else TRY."),
    currencyRate: rateArgument
      .optional()
      .describe(
        "Exchange rate to TRY, as a number (41.523, the form get_exchange_rate answers) or a text ('41.5230'). Without it, TCMB's buying rate for the invoice date is used.",
      ),
    customerId: textArgument(TEXT_LIMITS.id)
      .min(1)
      .optional()
      .describe(
        "A saved customer id from list_customers. Its details and invoice defaults (currency, invoice type, VAT rate, due days, İstisna reason) apply.",
      ),
    date: pastDateArgument.optional().describe(INVOICE_DATE_DESCRIPTION),
    dueDays: dueDaysArgument.optional().describe(DUE_DAYS_DESCRIPTION),
    invoiceType: choiceArgument(["SATIS", "ISTISNA"])
      .optional()
      .describe(
        "SATIS (sale) or ISTISNA (VAT exempt, e.g. services exported abroad). Defaults to the customer's type: İstisna abroad, Satış in Türkiye. Korvane creates no other type.",
      ),
    istisnaCode: choiceArgument(["301", "302", "350"])
      .optional()
      .describe("İstisna reason: 301 goods export, 302 service export (default), 350 other. Its sentence goes into the note."),
    items: z.array(lineItemArgument).min(1).describe("Invoice lines (at least one)"),
    note: textArgument().optional().describe("Note printed on the invoice"),
    recipient: recipientArgument
      .optional()
      .describe(
        "The recipient when it is not a saved customer. One with a saved customer's VKN/TCKN and name takes that customer's defaults.",
      ),
    time: timeArgument.optional().describe("Invoice time HH:MM:SS. Defaults to now."),
  })
  .superRefine((args, ctx) => {
    if ((args.customerId === undefined) === (args.recipient === undefined))
      ctx.addIssue({ code: "custom", path: ["customerId"], message: INVOICE_TEXTS.oneRecipient });
  });

export type CreateInvoiceArguments = z.output<typeof createInvoiceArguments>;

export const FORM_PATH_ARGUMENTS: Readonly<Record<string, string>> = {
  "advancedFields.dueDate": "dueDays",
  "advancedFields.manualDate": "date",
  "advancedFields.manualTime": "time",
  "invoiceSettings.currency": "currency",
  "invoiceSettings.currencyRate": "currencyRate",
  "invoiceSettings.invoiceType": "invoiceType",
  "invoiceSettings.istisnaCode": "istisnaCode",
};

/** The form's messages by argument name; the first message of a name wins. */
export function argumentFields(
  fields: Readonly<Record<string, string>>,
  savedCustomer: boolean,
): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [path, message] of Object.entries(fields)) {
    let name = FORM_PATH_ARGUMENTS[path];
    if (name === undefined) {
      name = path.replace(/\[(\d+)\]/gu, ".$1");
      // The agent named the customer, not its fields: the customer's data is what to fix.
      if (savedCustomer && name.startsWith("recipient.")) name = "customerId";
    }
    if (!Object.hasOwn(out, name)) out[name] = message;
  }
  return out;
}
