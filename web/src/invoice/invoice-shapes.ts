// The shapes an invoice takes: the editor's form, the draft sent to the portal, the own PDF's model,
// and the portal's invoice detail read back.
import type {
  CompanyInfo,
  InvoiceForm,
  InvoiceItem,
  InvoiceRecipient,
  InvoiceSettings,
  RecipientFields,
} from "../records/index.ts";
import { countryGibName, countryLabel } from "./countries.ts";
import { formatPortalDate, normalizeTime, timeOfDay } from "./dates.ts";
import { finiteOrZero, invoiceTotals, lineTotals, paymentTotal, roundMoney } from "./money.ts";
import { formatRate, parseRateNumber, rateToText } from "./numbers.ts";
import type { PdfLanguage } from "./reference.ts";

export interface DraftLine {
  name: string;
  quantity: number;
  unitPrice: number;
  price: number;
  unitType: string;
  VATRate: number;
  VATAmount: number;
  discountRate?: number;
  discountAmount?: number;
  discountReason?: string;
  gtip?: string;
}

export interface DraftInput {
  date: string;
  time: string;
  currency: string;
  currencyRate?: string;
  invoiceType: string;
  taxIDOrTRID: string;
  taxOffice: string;
  title: string;
  name: string;
  surname: string;
  fullAddress: string;
  country?: string;
  city?: string;
  district?: string;
  items: DraftLine[];
  grandTotal: number;
  totalVAT: number;
  grandTotalInclVAT: number;
  paymentTotal: number;
  totalDiscount?: number;
  irsaliyeNumarasi?: string;
  irsaliyeTarihi?: string;
  note: string;
}

export interface PdfModel {
  company: CompanyInfo;
  date: string;
  dueDate?: string;
  entityName: string;
  /** The portal's ETTN; absent or empty before the invoice exists on the portal. */
  ettn?: string;
  /** The portal's invoice number; absent or empty before it is signed. */
  gibNumber?: string;
  /** The net sum: after discounts, before VAT. */
  grandTotal: number;
  items: InvoiceItem[];
  language: PdfLanguage;
  note: string;
  paymentTotal: number;
  qrValue?: string;
  recipient: InvoiceRecipient;
  settings: InvoiceSettings;
  /** Net plus VAT. */
  total: number;
  totalDiscount?: number;
  totalVAT: number;
}

export interface PdfModelOptions {
  company: CompanyInfo;
  /** The invoice date to print; the form's date (else today) when absent. */
  date?: string;
  entityName: string;
  ettn: string;
  gibNumber: string;
  language: PdfLanguage;
  now: Date;
  qrValue?: string;
}

export interface PortalInvoiceLine {
  name: string;
  quantity: number;
  unitPrice: number;
  unitType: string;
  VATRate: number;
  discountRate: number;
  discountAmount: number;
  discountReason: string;
  gtip: string;
}

export interface PortalInvoice {
  items: PortalInvoiceLine[];
  note: string;
  /** The recipient, its country as the Turkish label. */
  recipient: RecipientFields;
  settings: { currency: string; currencyRate: string; invoiceType: string };
  subtotal: number;
  vat: number;
  total: number;
}

function draftLine(item: InvoiceItem): DraftLine {
  const totals = lineTotals(item);
  const line: DraftLine = {
    name: item.name.trim(),
    quantity: item.quantity,
    unitPrice: item.unitPrice,
    price: totals.gross,
    unitType: item.unitType || "C62",
    VATRate: item.VATRate,
    VATAmount: totals.vat,
  };
  if (item.discountRate) line.discountRate = item.discountRate;
  if (totals.discount !== 0) line.discountAmount = totals.discount;
  if (item.discountReason) line.discountReason = item.discountReason;
  if (item.gtip) line.gtip = item.gtip;
  return line;
}

function draftRate(settings: InvoiceSettings): string | undefined {
  if (settings.currency === "TRY") return undefined;
  const rate = parseRateNumber(settings.currencyRate);
  return rate === undefined || rate === 0 ? undefined : rateToText(rate);
}

/** The draft the portal client sends. It does not validate: callers convert only a valid form. */
export function toDraftInput(form: InvoiceForm, now: Date): DraftInput {
  const { recipient, advancedFields, invoiceSettings } = form;
  const totals = invoiceTotals(form.items);
  const optional = (value: string) => (value === "" ? undefined : value);
  const fields: Record<string, unknown> = {
    date: advancedFields.manualDate !== "" ? advancedFields.manualDate : formatPortalDate(now),
    time: advancedFields.manualTime !== "" ? normalizeTime(advancedFields.manualTime) : timeOfDay(now),
    currency: invoiceSettings.currency,
    currencyRate: draftRate(invoiceSettings),
    invoiceType: invoiceSettings.invoiceType,
    taxIDOrTRID: recipient.taxIDOrTRID.trim(),
    taxOffice: recipient.taxOffice,
    title: recipient.title,
    name: recipient.name,
    surname: recipient.surname,
    fullAddress: recipient.fullAddress,
    country: optional(countryGibName(recipient.country)),
    city: optional(recipient.city),
    district: optional(recipient.district),
    items: form.items.map(draftLine),
    grandTotal: totals.net,
    totalVAT: totals.vat,
    grandTotalInclVAT: totals.total,
    paymentTotal: paymentTotal(form, totals.total),
    totalDiscount: totals.discount === 0 ? undefined : totals.discount,
    irsaliyeNumarasi: optional(advancedFields.irsaliyeNumarasi),
    irsaliyeTarihi: optional(advancedFields.irsaliyeTarihi),
    note: form.note,
  };
  return Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== undefined)) as unknown as DraftInput;
}

export function normalizeItemNumbers<T extends InvoiceItem>(lines: readonly T[]): T[] {
  return lines.map((line) => ({
    ...line,
    quantity: finiteOrZero(line.quantity),
    unitPrice: finiteOrZero(line.unitPrice),
    VATRate: finiteOrZero(line.VATRate),
    discountRate: finiteOrZero(line.discountRate),
    discountAmount: finiteOrZero(line.discountAmount),
  }));
}

export function toPdfModel(form: InvoiceForm, options: PdfModelOptions): PdfModel {
  const totals = invoiceTotals(form.items);
  const model: PdfModel = {
    company: options.company,
    date: options.date ?? (form.advancedFields.manualDate !== "" ? form.advancedFields.manualDate : formatPortalDate(options.now)),
    entityName: options.entityName,
    ettn: options.ettn,
    gibNumber: options.gibNumber,
    grandTotal: totals.net,
    items: normalizeItemNumbers(form.items),
    language: options.language,
    note: form.note,
    paymentTotal: paymentTotal(form, totals.total),
    recipient: form.recipient,
    settings: form.invoiceSettings,
    total: totals.total,
    totalVAT: totals.vat,
  };
  if (totals.discount !== 0) model.totalDiscount = totals.discount;
  if (form.advancedFields.dueDate !== "") model.dueDate = form.advancedFields.dueDate;
  if (options.qrValue !== undefined) model.qrValue = options.qrValue;
  return model;
}

/** A text member of the portal's JSON, else the fallback. */
export function portalString(value: unknown, fallback = ""): string {
  return typeof value === "string" ? value : fallback;
}

const PLAIN_NUMBER = /^-?\d+(\.\d+)?$/u;
const TURKISH_NUMBER = /^-?(\d{1,3}(\.\d{3})+|\d+)(,\d+)?$/u;

/** A number of the portal's JSON, sent as a number, a plain text (1234.56) or a Turkish text (1.234,56). */
export function portalNumber(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value !== "string") return undefined;
  const text = value.trim();
  let parsed: number;
  if (PLAIN_NUMBER.test(text)) parsed = Number(text);
  else if (TURKISH_NUMBER.test(text)) parsed = Number(text.replaceAll(".", "").replace(",", "."));
  else return undefined;
  return Number.isFinite(parsed) ? parsed : undefined;
}

function portalLine(row: unknown): PortalInvoiceLine {
  const line = (typeof row === "object" && row !== null ? row : {}) as Record<string, unknown>;
  const quantity = portalNumber(line["miktar"]) ?? 0;
  return {
    name: portalString(line["malHizmet"]),
    quantity: quantity === 0 ? 1 : quantity,
    unitPrice: portalNumber(line["birimFiyat"]) ?? 0,
    unitType: portalString(line["birim"], "C62"),
    VATRate: portalNumber(line["kdvOrani"]) ?? 0,
    discountRate: portalNumber(line["iskontoOrani"]) ?? 0,
    discountAmount: portalNumber(line["iskontoTutari"]) ?? 0,
    discountReason: portalString(line["iskontoNedeni"]),
    gtip: portalString(line["gtip"]),
  };
}

export function fromPortalDetail(detail: unknown): PortalInvoice {
  const source = (typeof detail === "object" && detail !== null ? detail : {}) as Record<string, unknown>;
  const rows = source["malHizmetTable"];
  const items = Array.isArray(rows) ? rows.map(portalLine) : [];
  const sums = invoiceTotals(items);
  const subtotal = portalNumber(source["matrah"]) ?? sums.net;
  const vat = portalNumber(source["hesaplanankdv"]) ?? sums.vat;
  const total = portalNumber(source["odenecekTutar"]) ?? roundMoney(subtotal + vat);
  const rate = portalNumber(source["dovzTLkur"]);
  return {
    items,
    note: portalString(source["not"]),
    recipient: {
      city: portalString(source["sehir"]).trim(),
      country: countryLabel(portalString(source["ulke"])),
      district: portalString(source["mahalleSemtIlce"]),
      fullAddress: portalString(source["bulvarcaddesokak"]),
      name: portalString(source["aliciAdi"]),
      surname: portalString(source["aliciSoyadi"]),
      taxIDOrTRID: portalString(source["vknTckn"]),
      taxOffice: portalString(source["vergiDairesi"]),
      title: portalString(source["aliciUnvan"]),
    },
    settings: {
      currency: portalString(source["paraBirimi"], "TRY"),
      currencyRate: rate !== undefined && rate > 0 ? formatRate(rate) : "",
      invoiceType: portalString(source["faturaTipi"], "SATIS"),
    },
    subtotal,
    vat,
    total,
  };
}

export function isInvoiceFormEmpty(form: InvoiceForm): boolean {
  const { recipient } = form;
  const recipientText = [recipient.taxIDOrTRID, recipient.title, recipient.name, recipient.surname, recipient.fullAddress].join("");
  return (
    recipientText.trim() === "" &&
    form.note.trim() === "" &&
    form.items.every(
      (item) => item.name.trim() === "" && (!Number.isFinite(item.unitPrice) || item.unitPrice === 0),
    )
  );
}

export function deepEqualIgnoringIds(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a) && Array.isArray(b) && a.length !== b.length) return false;
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = new Set([...Object.keys(left), ...Object.keys(right)]);
  for (const key of keys) {
    if (key === "id") continue;
    if (!deepEqualIgnoringIds(left[key], right[key])) return false;
  }
  return true;
}

export function sameFormExceptPdfLanguage(a: InvoiceForm, b: InvoiceForm): boolean {
  if (a.items !== b.items || a.invoiceSettings !== b.invoiceSettings || a.advancedFields !== b.advancedFields) {
    return false;
  }
  if (a.note !== b.note) return false;
  const keys = new Set([...Object.keys(a.recipient), ...Object.keys(b.recipient)]);
  keys.delete("pdfLanguage");
  const left = a.recipient as unknown as Record<string, unknown>;
  const right = b.recipient as unknown as Record<string, unknown>;
  return [...keys].every((key) => Object.is(left[key], right[key]));
}
