// The rules an invoice form must meet before it is issued, and the softer warnings shown beside it.
// Both results are keyed by form field path, so that a screen puts each message under its field.
import type { Customer, InvoiceForm, InvoiceItem } from "../records/index.ts";
import { customerDefaults } from "./customers.ts";
import { calendarDaysBetween, isAfterToday, isValidTime, parsePortalDate, startOfDay } from "./dates.ts";
import { isExportIstisna } from "./istisna.ts";
import { invoiceTotals, isSendableAmount, lineTotals, MAX_AMOUNT, paymentTotal } from "./money.ts";
import { hasDigit, parseRateNumber, parseTurkishNumber } from "./numbers.ts";
import { foreignCountryProblem, recipientNameProblem } from "./recipient-checks.ts";
import { ISSUABLE_INVOICE_TYPES, legalRef, legalText, VAT_RATES } from "./reference.ts";
import { sameAsOwnTaxIdWarning, taxIdProblem } from "./tax-ids.ts";

export const ISTISNA_VAT_RULE = legalText(
  "İstisna faturada KDV oranı %0 olmalı (",
  legalRef("exportExemption", "KDV Kanunu 11/1-a"),
  ")",
);

export const INVOICE_WINDOW_WARNING = legalText(
  "Bu tarih 7 günden eski. ",
  legalRef("invoiceWindow", "VUK 231/5"),
  "'e göre fatura, hizmetten sonraki 7 gün içinde kesilmeli.",
);

export type FieldMessages = Record<string, string>;

export interface ValidationResult {
  fields: FieldMessages;
}

const ITEM_NUMBER_FIELDS = ["quantity", "unitPrice", "VATRate", "discountRate", "discountAmount"] as const;

function itemPath(index: number, field: string): string {
  return `items[${index}].${field}`;
}

function istisnaVatMessage(code: string | undefined): string {
  return code === undefined || isExportIstisna(code) ? ISTISNA_VAT_RULE.text : "İstisna faturada KDV oranı %0 olmalı";
}

// Collects at most one message per path: the first rule that applies to a path wins.
class Messages {
  readonly fields: FieldMessages = {};
  add(path: string, message: string | undefined): void {
    if (message !== undefined && !(path in this.fields)) this.fields[path] = message;
  }
}

// A payment text must name an amount: a bare "TL" or "₺" holds no digit and is not one.
function isPaymentText(text: string): boolean {
  const trimmed = text.trim();
  return trimmed === "" || (hasDigit(trimmed) && parseTurkishNumber(trimmed) !== undefined);
}

function currencyRateMessage(form: InvoiceForm): string | undefined {
  const { currency, currencyRate } = form.invoiceSettings;
  if (currency === "TRY") return undefined;
  if (currencyRate.trim() === "") return "Döviz kurunu yaz";
  const rate = parseRateNumber(currencyRate);
  if (rate === undefined) return "Döviz kurunu rakamla yaz, örneğin 41,5230";
  if (rate <= 0) return "Döviz kuru sıfırdan büyük olmalı";
  return undefined;
}

const MAX_AMOUNT_TEXT = "999.999.999.999,99";
export const AMOUNT_TEXTS = {
  unitPrice: `Birim fiyat en çok ${MAX_AMOUNT_TEXT} olabilir`,
  line: `Satır tutarı en çok ${MAX_AMOUNT_TEXT} olabilir`,
  total: `Fatura toplamı en çok ${MAX_AMOUNT_TEXT} olabilir`,
  payment: `Ödenecek tutar en çok ${MAX_AMOUNT_TEXT} olabilir`,
  quantity: `Miktar en az 0,000001, en çok ${MAX_AMOUNT_TEXT} olabilir`,
} as const;

/** A quantity the portal's number can carry as written: no exponent form either way. */
function isSendableQuantity(quantity: number): boolean {
  return quantity <= MAX_AMOUNT && !/e/iu.test(String(quantity));
}

function lineMessages(messages: Messages, item: InvoiceItem, index: number, form: InvoiceForm): void {
  const at = (field: string) => itemPath(index, field);
  if (item.name.trim() === "") messages.add(at("name"), "Hizmet adını yaz");

  if (!Number.isFinite(item.quantity)) messages.add(at("quantity"), "Miktarı rakamla yaz, örneğin 2 ya da 1,5");
  else if (item.quantity <= 0) messages.add(at("quantity"), "Miktar sıfırdan büyük olmalı");
  else if (!isSendableQuantity(item.quantity)) messages.add(at("quantity"), AMOUNT_TEXTS.quantity);

  if (!Number.isFinite(item.unitPrice)) messages.add(at("unitPrice"), "Birim fiyatı rakamla yaz, örneğin 1.250,50");
  else if (item.unitPrice <= 0) messages.add(at("unitPrice"), "Birim fiyat sıfırdan büyük olmalı");
  else if (!isSendableAmount(item.unitPrice)) messages.add(at("unitPrice"), AMOUNT_TEXTS.unitPrice);
  else if (!isSendableAmount(lineTotals(item).gross)) messages.add(at("unitPrice"), AMOUNT_TEXTS.line);

  const vatRate = item.VATRate;
  if (!Number.isInteger(vatRate) || vatRate < 0 || vatRate > 100) {
    messages.add(at("VATRate"), "KDV oranı 0 ile 100 arasında tam sayı olmalı");
  } else if (form.invoiceSettings.invoiceType === "ISTISNA" && vatRate > 0) {
    messages.add(at("VATRate"), istisnaVatMessage(form.invoiceSettings.istisnaCode));
  }

  const discountRate = item.discountRate ?? 0;
  if (!Number.isFinite(discountRate) || discountRate < 0 || discountRate > 100) {
    messages.add(at("discountRate"), "İskonto oranı 0 ile 100 arasında olmalı");
  }

  const discountAmount = item.discountAmount ?? 0;
  if (!Number.isFinite(discountAmount) || discountAmount < 0) {
    messages.add(at("discountAmount"), "İskonto tutarını rakamla yaz, örneğin 150,00");
  } else if (discountAmount > lineTotals(item).gross) {
    messages.add(at("discountAmount"), "İskonto satır tutarını geçemez");
  }
}

/** None when the form may be issued; otherwise one Turkish message per field path, in rule order. */
export function validateInvoiceForm(form: InvoiceForm, today: Date): ValidationResult | undefined {
  const messages = new Messages();
  const { recipient, advancedFields } = form;
  messages.add("recipient.taxIDOrTRID", taxIdProblem(recipient.taxIDOrTRID));
  messages.add("recipient.title", recipientNameProblem(recipient));
  if (recipient.fullAddress.trim() === "") messages.add("recipient.fullAddress", "Adresi yaz");
  messages.add("recipient.country", foreignCountryProblem(recipient));
  if (!ISSUABLE_INVOICE_TYPES.includes(form.invoiceSettings.invoiceType)) {
    messages.add(
      "invoiceSettings.invoiceType",
      "Korvane bu fatura tipini henüz desteklemiyor. Bu faturayı GİB portalından kes.",
    );
  }
  messages.add("invoiceSettings.currencyRate", currencyRateMessage(form));

  // Dates and times go to the portal exactly as typed (blanks too), so a text that is not one stops here.
  const { manualDate, manualTime } = advancedFields;
  const invoiceDate = parsePortalDate(manualDate);
  if (manualDate !== "" && invoiceDate === undefined) {
    messages.add("advancedFields.manualDate", "Fatura tarihini GG/AA/YYYY biçiminde yaz, örneğin 05/01/2026");
  } else if (isAfterToday(manualDate, today)) {
    messages.add("advancedFields.manualDate", "Fatura tarihi bugünden sonra olamaz");
  }
  if (manualTime !== "" && !isValidTime(manualTime)) {
    messages.add("advancedFields.manualTime", "Saati SS:DD:SS biçiminde yaz, örneğin 14:30:00");
  }

  const baseDate = invoiceDate ?? startOfDay(today);
  const dueDate = parsePortalDate(advancedFields.dueDate);
  if (dueDate && calendarDaysBetween(baseDate, dueDate) < 0) {
    messages.add("advancedFields.dueDate", "Son ödeme tarihi fatura tarihinden önce olamaz");
  }
  if (!isPaymentText(advancedFields.paymentTotal)) {
    messages.add("advancedFields.paymentTotal", "Ödenecek tutarı rakamla yaz, örneğin 1.250,50");
  }
  const waybillDate = advancedFields.irsaliyeTarihi;
  if (waybillDate !== "" && parsePortalDate(waybillDate) === undefined) {
    messages.add("advancedFields.irsaliyeTarihi", "İrsaliye tarihini GG/AA/YYYY biçiminde yaz, örneğin 05/01/2026");
  }

  form.items.forEach((item, index) => lineMessages(messages, item, index, form));
  const totals = invoiceTotals(form.items);
  if (form.items.length > 0 && (!isSendableAmount(totals.gross) || !isSendableAmount(totals.total))) {
    messages.add(itemPath(form.items.length - 1, "unitPrice"), AMOUNT_TEXTS.total);
  }
  const payment = advancedFields.paymentTotal.trim();
  if (payment !== "" && isPaymentText(payment) && !isSendableAmount(paymentTotal(form, totals.total))) {
    messages.add("advancedFields.paymentTotal", AMOUNT_TEXTS.payment);
  }
  return Object.keys(messages.fields).length === 0 ? undefined : { fields: messages.fields };
}

export function invoiceFormWarnings(
  form: InvoiceForm,
  today: Date,
  ownTaxId?: string | null,
): FieldMessages {
  const warnings = new Messages();
  const { advancedFields, invoiceSettings } = form;
  warnings.add("recipient.taxIDOrTRID", sameAsOwnTaxIdWarning(form.recipient.taxIDOrTRID, ownTaxId));

  const invoiceDate = parsePortalDate(advancedFields.manualDate);
  if (invoiceDate && calendarDaysBetween(invoiceDate, today) > 7) {
    warnings.add("advancedFields.manualDate", INVOICE_WINDOW_WARNING.text);
  }
  if (isAfterToday(advancedFields.irsaliyeTarihi, today)) {
    warnings.add("advancedFields.irsaliyeTarihi", "İrsaliye tarihi bugünden sonra görünüyor. Kontrol et.");
  } else {
    const waybillDate = parsePortalDate(advancedFields.irsaliyeTarihi);
    if (waybillDate && calendarDaysBetween(invoiceDate ?? today, waybillDate) >= 1) {
      warnings.add("advancedFields.irsaliyeTarihi", "İrsaliye tarihi fatura tarihinden sonra görünüyor. Kontrol et.");
    }
  }

  if (invoiceSettings.invoiceType === "SATIS") {
    form.items.forEach((item, index) => {
      const rate = item.VATRate;
      if (rate === 0) {
        warnings.add(itemPath(index, "VATRate"), "%0 KDV için fatura tipi İstisna olmalı ya da KDV oranını seç.");
      } else if (Number.isInteger(rate) && rate >= 1 && rate <= 100 && !VAT_RATES.includes(rate)) {
        warnings.add(
          itemPath(index, "VATRate"),
          `KDV oranları 10 Temmuz 2023’ten beri %1, %10 ve %20. %${rate} doğru mu, kontrol et.`,
        );
      }
    });
  }
  return warnings.fields;
}

/** The istisna VAT rule for the invoice defaults stored on a saved customer. */
export function istisnaVatProblem(customer: Customer): { VATRate?: string } {
  const defaults = customerDefaults(customer);
  if (defaults.invoiceType === "ISTISNA" && (customer.VATRate ?? 0) > 0) {
    return { VATRate: istisnaVatMessage(customer.istisnaCode) };
  }
  return {};
}

/** Paths of the line numbers that are not finite, which the editor marks before it makes a PDF. */
export function nonFiniteItemFields(lines: readonly Partial<Record<(typeof ITEM_NUMBER_FIELDS)[number], unknown>>[]): string[] {
  return lines.flatMap((line, index) =>
    ITEM_NUMBER_FIELDS.filter((field) => {
      const value = line[field] ?? 0;
      return typeof value !== "number" || !Number.isFinite(value);
    }).map((field) => itemPath(index, field)),
  );
}

