// Unsigned drafts made by agents: a new one from arguments, or one repeated from an existing invoice.
// Both pass the editor's rules and conversion and are followed by the post-create steps the editor runs too.
import { fromPortalDetail, toDraftInput } from "../../invoice/invoice-shapes";
import { applyCustomerToForm, customerDefaults, customerDisplayName, findSavedCustomer } from "../../invoice/customers";
import { addDays, formatPortalDate, parsePortalDate } from "../../invoice/dates";
import { istisnaCodeFromNote, withIstisnaNote } from "../../invoice/istisna";
import { discountFromRate, invoiceTotals, paymentTotal } from "../../invoice/money";
import { formatRate } from "../../invoice/numbers";
import { invoiceFormWarnings, validateInvoiceForm } from "../../invoice/validation";
import { rowText } from "../../invoice/invoice-list";
import { TCMBRateError } from "../../rates/tcmb";
import { BLANK_ADVANCED_FIELDS, BLANK_RECIPIENT, type Customer, type InvoiceForm, type InvoiceItem } from "../../records";
import { pastDateArgument, textArgument, uuidArgument } from "../args";
import type { McpToolContext } from "../context-types";
import { checkArguments, defineTool, resolveCountry, toolError, toolResult, type ToolOutput } from "../framework";
import { z } from "../zod";
import {
  argumentFields,
  createInvoiceArguments,
  DUE_DAYS_DESCRIPTION,
  LATE_CHECK,
  dueDaysArgument,
  INVOICE_DATE_DESCRIPTION,
  lineItemArgument,
  type CreateInvoiceArguments,
  type LineItemArgument,
  type RecipientArgument,
} from "./invoice-args";
import { afterConfirmed, invoiceNotFound, rowEttn } from "./invoice-rows";
import { isGibError } from "../../portal/errors";

export const CREATE_TEXTS = {
  unknownCustomer: "Bu müşteri kayıtlı değil. Kayıtlı müşterileri list_customers ile listele.",
  invalid: "Taslak oluşturulmadı: bazı bilgiler eksik ya da hatalı.",
  invalidSource: "Taslak oluşturulmadı: kaynak faturanın bazı bilgileri eksik ya da hatalı.",
  unknownCountry: (country: string) =>
    `${country} GİB’in ülke listesinde yok. Ülkenin Türkçe ya da İngilizce adını yaz, örneğin Almanya.`,
  rateFromBulletin: (message: string) => `${message} Kuru currencyRate ile ver.`,
  noRate: (currency: string) => `TCMB’nin ${currency} kuru alınamadı. Kuru currencyRate ile ver.`,
  unsupportedType: "Korvane yalnızca Satış ve İstisna faturası keser. Bu faturayı GİB portalından tekrar kes.",
  created: "Taslak oluşturuldu. Onaylamak için request_signing_sms ile SMS şifresi iste ya da Korvane’de SMS ile onayla.",
  createdNoActions: "Taslak oluşturuldu, Korvane’de SMS ile onayla.",
  createdNotListed:
    "Taslak oluşturuldu ama GİB listesinde görünmedi. Korvane’deki Faturalar’da kontrol et, sonra SMS ile onayla.",
  postCreateFailed: (reason: string) =>
    `Taslak GİB’de oluşturuldu, ama Korvane’deki sonraki adımlar (fatura listesi, kayıtlı müşteri ve hizmetler) tamamlanamadı: ${reason}. Aynı taslağı yeniden oluşturma.`,
} as const;

function recipientRecord(recipient: RecipientArgument, id: string): Customer {
  return {
    id,
    city: recipient.city ?? "",
    country: recipient.country ?? "",
    district: recipient.district ?? "",
    fullAddress: recipient.fullAddress,
    name: recipient.name ?? "",
    surname: recipient.surname ?? "",
    taxIDOrTRID: recipient.taxIDOrTRID,
    taxOffice: recipient.taxOffice ?? "",
    title: recipient.title ?? "",
  };
}

function defined<T extends object>(value: T): Partial<T> {
  return Object.fromEntries(Object.entries(value).filter(([, member]) => member !== undefined)) as Partial<T>;
}

function formLine(line: LineItemArgument, VATRate: number, id: string): InvoiceItem {
  const item: InvoiceItem = {
    id,
    name: line.name,
    quantity: line.quantity,
    unitPrice: line.unitPrice,
    VATRate: line.VATRate ?? VATRate,
    unitType: line.unitType ?? "C62",
    discountRate: line.discountRate ?? 0,
    discountAmount: line.discountAmount ?? 0,
    discountReason: line.discountReason ?? "",
    gtip: line.gtip ?? "",
  };
  if (line.discountAmount === undefined && item.discountRate > 0) item.discountAmount = discountFromRate(item, item.discountRate);
  return item;
}

/** The steps of a new draft, from validated create arguments to the portal and what follows it. */
export async function runCreateInvoice(
  context: McpToolContext,
  args: CreateInvoiceArguments,
  signal: AbortSignal,
): Promise<ToolOutput> {
  const now = context.now();
  const company = context.company();

  let recipient: Customer;
  if (args.customerId !== undefined) {
    const saved = company.customers.find((customer) => customer.id === args.customerId);
    if (!saved) return toolError(CREATE_TEXTS.unknownCustomer, { code: "unknown-customer" });
    recipient = saved;
  } else {
    const given = { ...args.recipient! };
    if (given.country !== undefined) {
      const country = resolveCountry(given.country);
      if (country === null)
        return toolError(CREATE_TEXTS.invalid, {
          code: "invalid-invoice",
          fields: { "recipient.country": CREATE_TEXTS.unknownCountry(given.country) },
        });
      given.country = country;
    }
    const record = recipientRecord(given, context.newId());
    const saved = findSavedCustomer(company.customers, record.taxIDOrTRID, customerDisplayName(record), record.country);
    recipient = saved ? { ...saved, ...defined(given) } : record;
  }

  const invoiceDate = (args.date !== undefined ? parsePortalDate(args.date) : undefined) ?? now;
  const base: InvoiceForm = {
    advancedFields: { ...BLANK_ADVANCED_FIELDS, manualDate: args.date ?? "", manualTime: args.time ?? "" },
    invoiceSettings: { currency: "TRY", currencyRate: "", invoiceType: "SATIS" },
    items: [],
    note: args.note ?? "",
    recipient: { ...BLANK_RECIPIENT, id: context.newId() },
  };
  const form = applyCustomerToForm(base, recipient, now);

  const invoiceType = args.invoiceType ?? form.invoiceSettings.invoiceType;
  const currency = args.currency ?? form.invoiceSettings.currency;
  const istisna = invoiceType === "ISTISNA";
  const istisnaCode = istisna
    ? (args.istisnaCode ?? form.invoiceSettings.istisnaCode ?? istisnaCodeFromNote(form.note) ?? "302")
    : undefined;
  const defaultVATRate = istisna ? 0 : (customerDefaults(recipient).VATRate ?? 20);

  let rateText = "";
  if (currency !== "TRY") {
    let rate: number | undefined;
    if (args.currencyRate !== undefined) rate = Number(args.currencyRate);
    else {
      try {
        rate = await context.currencyRate(currency, invoiceDate);
      } catch (error) {
        if (error instanceof TCMBRateError)
          return toolError(CREATE_TEXTS.rateFromBulletin(error.message), { code: "currency-rate" });
        rate = undefined;
      }
    }
    if (rate === undefined || !(rate > 0)) return toolError(CREATE_TEXTS.noRate(currency), { code: "currency-rate" });
    rateText = formatRate(rate);
  }

  form.advancedFields = {
    ...form.advancedFields,
    ...(args.dueDays !== undefined
      ? { dueDate: formatPortalDate(addDays(invoiceDate, args.dueDays)), dueDays: args.dueDays }
      : {}),
  };
  form.invoiceSettings = {
    currency,
    currencyRate: rateText,
    invoiceType,
    ...(istisnaCode !== undefined ? { istisnaCode } : {}),
  };
  form.items = args.items.map((line) => formLine(line, defaultVATRate, context.newId()));
  form.note = withIstisnaNote(istisnaCode, form.note);

  const savedCustomer = args.customerId !== undefined;
  const problems = validateInvoiceForm(form, now);
  if (problems)
    return toolError(CREATE_TEXTS.invalid, { code: "invalid-invoice", fields: argumentFields(problems.fields, savedCustomer) });
  const warnings = argumentFields(invoiceFormWarnings(form, now, company.companyInfo.taxID), savedCustomer);
  const input = toDraftInput(form, now);

  const outcome = await context.gib(async (session) => {
    const created = await context.client.createDraftInvoice(session, input);
    if (created.uuid === "") return { date: created.date, uuid: "", number: "" };
    // The draft exists from here on: a failing look-up only leaves its number unknown.
    const rows = await context.client.getDrafts(session, created.date, created.date).catch(() => []);
    const row = rows.find((candidate) => rowEttn(candidate) === created.uuid);
    return { date: created.date, uuid: created.uuid, number: row ? rowText(row.belgeNumarasi) : "" };
  }, signal);

  const failed = await afterConfirmed(() => context.onDraftCreated({ date: outcome.date, uuid: outcome.uuid }, form));

  const totals = invoiceTotals(form.items);
  const found = outcome.uuid !== "";
  const message = !found
    ? CREATE_TEXTS.createdNotListed
    : context.actionsAllowed()
      ? CREATE_TEXTS.created
      : CREATE_TEXTS.createdNoActions;
  const recipientName = customerDisplayName(form.recipient);
  return toolResult(
    {
      currency,
      date: outcome.date,
      message,
      number: outcome.number === "" ? undefined : outcome.number,
      paymentTotal: paymentTotal(form, totals.total),
      recipient: recipientName,
      uuid: found ? outcome.uuid : null,
      warnings: Object.keys(warnings).length > 0 ? warnings : undefined,
      warning: failed !== undefined ? CREATE_TEXTS.postCreateFailed(failed) : undefined,
    },
    [outcome.number, recipientName].filter((part) => part !== "").join(", "),
  );
}

export const createInvoice = defineTool({
  name: "create_invoice",
  description:
    "Create an UNSIGNED draft e-Arşiv invoice on GİB for a saved customer (customerId) or a new recipient. Totals and VAT are computed, Korvane's rules apply (Satış or İstisna only, İstisna at 0% VAT), and the customer's defaults fill what is not given. Unit prices are in the invoice's currency and are never converted: convert a saved service's price yourself when its currency differs. The draft is not a legal invoice until it is signed: by the user in Korvane, or with request_signing_sms and sign_invoices when the user gives you the SMS code. Returns the draft's uuid and number.",
  annotations: { destructiveHint: false, openWorldHint: true },
  inputSchema: createInvoiceArguments,
  gib: true,
  lateCheck: LATE_CHECK,
  summarize: (args) => `${args.items.length} satır, ${args.customerId !== undefined ? "kayıtlı müşteri" : "yeni alıcı"}`,
  run: runCreateInvoice,
});

const optionalText = (text: string) => (text === "" ? undefined : text);

export const duplicateInvoice = defineTool({
  name: "duplicate_invoice",
  description:
    "Tekrar kes: a new UNSIGNED draft from an existing invoice (uuid), as Korvane's Tekrar kes does. The recipient, currency, invoice type, İstisna reason, note and lines carry over; the date is today unless given, and a foreign currency takes TCMB's rate for the new date. Give items to replace the lines (e.g. a new amount). Same rules and result as create_invoice.",
  annotations: { destructiveHint: false, openWorldHint: true },
  inputSchema: z.object({
    date: pastDateArgument.optional().describe(INVOICE_DATE_DESCRIPTION),
    dueDays: dueDaysArgument.optional().describe(DUE_DAYS_DESCRIPTION),
    items: z.array(lineItemArgument).min(1).optional().describe("Lines for the new draft instead of the source invoice's"),
    note: textArgument().optional().describe("Note for the new draft instead of the source invoice's"),
    uuid: uuidArgument.describe("The invoice to repeat, from list_invoices"),
  }),
  gib: true,
  lateCheck: LATE_CHECK,
  async run(context, args, signal) {
    let detail: unknown;
    try {
      detail = await context.gib((session) => context.client.getInvoiceDetail(session, args.uuid), signal);
    } catch (error) {
      if (isGibError(error) && error.code === "not-found") return invoiceNotFound(args.uuid);
      throw error;
    }
    const source = fromPortalDetail(detail);
    const { invoiceType } = source.settings;
    if (invoiceType !== "SATIS" && invoiceType !== "ISTISNA")
      return toolError(CREATE_TEXTS.unsupportedType, { code: "unsupported-type" });
    const { recipient } = source;
    const built = {
      currency: source.settings.currency,
      date: args.date,
      dueDays: args.dueDays,
      invoiceType,
      istisnaCode: invoiceType === "ISTISNA" ? istisnaCodeFromNote(source.note) : undefined,
      items:
        args.items ??
        source.items.map((line) => ({
          discountAmount: line.discountAmount === 0 ? undefined : line.discountAmount,
          discountReason: optionalText(line.discountReason),
          gtip: optionalText(line.gtip),
          name: line.name,
          quantity: line.quantity,
          unitPrice: line.unitPrice,
          unitType: line.unitType,
          VATRate: line.VATRate,
        })),
      note: args.note ?? source.note,
      recipient: {
        city: recipient.city,
        country: recipient.country,
        district: recipient.district,
        fullAddress: recipient.fullAddress,
        name: recipient.name,
        surname: recipient.surname,
        taxIDOrTRID: recipient.taxIDOrTRID.trim(),
        taxOffice: recipient.taxOffice,
        title: recipient.title,
      },
    };
    const checked = checkArguments(createInvoiceArguments, defined(built));
    if (!checked.ok) return toolError(CREATE_TEXTS.invalidSource, { code: "invalid-invoice", fields: checked.fields });
    return runCreateInvoice(context, checked.value, signal);
  },
});
