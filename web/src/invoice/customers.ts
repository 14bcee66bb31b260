// Saved customers: names, kinds, matching, order, keeping them up to date and filling a form from one.
import type { Customer, InvoiceForm, RecipientFields } from "../records/index.ts";
import { countryLabel, findCountry } from "./countries.ts";
import { addDays, calendarDaysBetween, formatPortalDate, parsePortalDate, startOfDay } from "./dates.ts";
import { withIstisnaNote } from "./istisna.ts";
import { pickPdfLanguage, type PdfLanguage } from "./reference.ts";
import { FOREIGN_TAX_ID, isPlaceholderTaxId } from "./tax-ids.ts";
import { collapseSpaces, upperTurkish } from "./turkish.ts";

/** Shown for a customer or an invoice row without a name. */
export const UNNAMED_CUSTOMER_TEXT = "Adsız müşteri";

export interface CustomerDefaults {
  currency?: string;
  dueDays?: number;
  invoiceType: string;
  istisnaCode?: string;
  pdfLanguage: PdfLanguage;
  VATRate?: number;
}

type Named = Pick<RecipientFields, "title" | "name" | "surname">;
type Located = Pick<RecipientFields, "taxIDOrTRID" | "country">;

export function customerDisplayName(customer: Named): string {
  const title = customer.title.trim();
  if (title !== "") return title;
  return [customer.name.trim(), customer.surname.trim()].filter((part) => part !== "").join(" ");
}

export function isForeignCustomer(customer: Located): boolean {
  const country = customer.country.trim();
  return customer.taxIDOrTRID.trim() === FOREIGN_TAX_ID || (country !== "" && country !== "Türkiye");
}

export function customerPdfLanguage(customer: Located & { pdfLanguage?: unknown }): PdfLanguage {
  return pickPdfLanguage(customer.pdfLanguage, isForeignCustomer(customer) ? "en" : "tr");
}

export function customerDefaults(customer: Customer): CustomerDefaults {
  const foreign = isForeignCustomer(customer);
  const defaults: CustomerDefaults = {
    invoiceType: customer.invoiceType ? customer.invoiceType : foreign ? "ISTISNA" : "SATIS",
    pdfLanguage: customerPdfLanguage(customer),
  };
  const currency = customer.currency ? customer.currency : foreign ? undefined : "TRY";
  if (currency !== undefined) defaults.currency = currency;
  if (customer.dueDays !== undefined) defaults.dueDays = customer.dueDays;
  if (customer.VATRate !== undefined) defaults.VATRate = customer.VATRate;
  if (customer.istisnaCode !== undefined) defaults.istisnaCode = customer.istisnaCode;
  return defaults;
}

export function recipientFields(source: RecipientFields): RecipientFields {
  return {
    city: source.city,
    country: source.country,
    district: source.district,
    fullAddress: source.fullAddress,
    name: source.name,
    surname: source.surname,
    taxIDOrTRID: source.taxIDOrTRID.trim(),
    taxOffice: source.taxOffice,
    title: source.title,
  };
}

export function upperName(text: string): string {
  return upperTurkish(collapseSpaces(text));
}

const WILDCARD = Symbol("capital I");
type NameUnit = string | typeof WILDCARD;

// A typed capital I may stand for either Turkish capital; every other letter compares upper-cased.
function nameUnits(text: string): NameUnit[] {
  return Array.from(collapseSpaces(text)).flatMap((ch): NameUnit[] =>
    ch === "I" ? [WILDCARD] : Array.from(upperTurkish(ch)),
  );
}

function unitsMatch(a: NameUnit, b: NameUnit): boolean {
  if (a === b) return true;
  if (a === WILDCARD) return b === "I" || b === "İ";
  if (b === WILDCARD) return a === "I" || a === "İ";
  return false;
}

export function sameNameTurkish(a: string, b: string): boolean {
  const left = nameUnits(a);
  const right = nameUnits(b);
  return left.length === right.length && left.every((unit, i) => unitsMatch(unit, right[i] as NameUnit));
}

// A customer's country as a portal invoice may carry it: the listed label, or a cut form of it that
// names no listed country.
function sameCountry(stored: string, given: string): boolean {
  const a = countryLabel(stored);
  const b = countryLabel(given);
  if (a === b) return true;
  if (a === "" || b === "") return false;
  return (findCountry(b) === undefined && a.startsWith(b)) || (findCountry(a) === undefined && b.startsWith(a));
}

/**
 * The saved customer with this tax number and name. Customers abroad share the placeholder number, so
 * for it the country, when given, tells two customers of the same name apart.
 */
export function findSavedCustomer(
  customers: readonly Customer[],
  taxId: string,
  name: string,
  country?: string,
): Customer | undefined {
  const id = taxId.trim();
  if (id === "") return undefined;
  const byCountry = country !== undefined && isPlaceholderTaxId(id);
  return customers.find(
    (customer) =>
      customer.taxIDOrTRID.trim() === id &&
      sameNameTurkish(customerDisplayName(customer), name) &&
      (!byCountry || sameCountry(customer.country, country)),
  );
}

export function findCustomerByTaxId(customers: readonly Customer[], taxId: string): Customer | undefined {
  const id = taxId.trim();
  if (id === "" || isPlaceholderTaxId(id)) return undefined;
  return customers.find((customer) => customer.taxIDOrTRID.trim() === id);
}

export function sortByLastInvoiced(customers: readonly Customer[]): Customer[] {
  const key = (customer: Customer) => customer.lastInvoicedAt ?? "";
  return [...customers].sort((a, b) => {
    const ka = key(a);
    const kb = key(b);
    return ka === kb ? 0 : ka < kb ? 1 : -1;
  });
}

// A full country name is not replaced by a cut form of it that names no listed country.
function keepLongerCountry(stored: string, next: string): string {
  if (next !== "" && findCountry(next) === undefined && stored.startsWith(next)) return stored;
  return next;
}

export function upsertSavedCustomer(
  customers: readonly Customer[],
  recipient: RecipientFields,
  defaults: Partial<CustomerDefaults>,
  makeId: () => string,
  now: Date,
): { added: boolean; customers: Customer[] } {
  const record: Omit<Customer, "id"> = { ...recipientFields(recipient) };
  for (const [key, value] of Object.entries(defaults)) {
    if (value !== undefined) Object.assign(record, { [key]: value });
  }
  record.country = countryLabel(recipient.country);
  record.lastInvoicedAt = now.toISOString();
  const match = findSavedCustomer(customers, recipient.taxIDOrTRID, customerDisplayName(recipient), recipient.country);
  if (!match) return { added: true, customers: [...customers, { id: makeId(), ...record }] };
  const updated: Customer = {
    ...match,
    ...record,
    id: match.id,
    country: keepLongerCountry(match.country, record.country),
  };
  return { added: false, customers: customers.map((customer) => (customer === match ? updated : customer)) };
}

export function normalizeCustomerCountry(customer: Customer): Customer {
  if (!customer.country) return customer;
  const label = countryLabel(customer.country);
  return label === customer.country ? customer : { ...customer, country: label };
}

export function applyCustomerToForm(form: InvoiceForm, customer: Customer, today: Date): InvoiceForm {
  const defaults = customerDefaults(customer);
  const currency = defaults.currency ?? form.invoiceSettings.currency;
  const currencyChanged = currency !== form.invoiceSettings.currency;
  const baseDate = parsePortalDate(form.advancedFields.manualDate) ?? startOfDay(today);
  const istisnaCode = defaults.invoiceType === "ISTISNA" ? customer.istisnaCode : undefined;

  const advancedFields = { ...form.advancedFields };
  if (currencyChanged) advancedFields.currencyRateManual = false;
  if (defaults.dueDays !== undefined) {
    advancedFields.dueDate = formatPortalDate(addDays(baseDate, defaults.dueDays));
    advancedFields.dueDays = defaults.dueDays;
  }
  const invoiceSettings: InvoiceForm["invoiceSettings"] = {
    currency,
    currencyRate: currencyChanged ? "" : form.invoiceSettings.currencyRate,
    invoiceType: defaults.invoiceType,
  };
  if (istisnaCode !== undefined) invoiceSettings.istisnaCode = istisnaCode;
  const rate = defaults.VATRate;
  return {
    ...form,
    advancedFields,
    invoiceSettings,
    items: rate === undefined ? form.items : form.items.map((item) => ({ ...item, VATRate: rate })),
    note: istisnaCode !== undefined ? withIstisnaNote(istisnaCode, form.note) : form.note,
    recipient: { ...recipientFields(customer), id: customer.id, pdfLanguage: defaults.pdfLanguage },
  };
}

export function customerDefaultsFromForm(
  form: InvoiceForm,
  options: { date: string; pdfLanguage: PdfLanguage },
): CustomerDefaults {
  const { invoiceSettings } = form;
  const defaults: CustomerDefaults = {
    currency: invoiceSettings.currency,
    invoiceType: invoiceSettings.invoiceType,
    pdfLanguage: options.pdfLanguage,
  };
  if (invoiceSettings.invoiceType === "ISTISNA" && invoiceSettings.istisnaCode !== undefined) {
    defaults.istisnaCode = invoiceSettings.istisnaCode;
  }
  const invoiceDate = parsePortalDate(options.date);
  const dueDate = parsePortalDate(form.advancedFields.dueDate);
  if (invoiceDate && dueDate) {
    const days = calendarDaysBetween(invoiceDate, dueDate);
    if (days >= 0) defaults.dueDays = days;
  }
  const rates = new Set(form.items.map((item) => item.VATRate));
  const [shared] = rates;
  if (rates.size === 1 && typeof shared === "number" && Number.isFinite(shared)) defaults.VATRate = shared;
  return defaults;
}

export function commonCustomerCurrency(customers: readonly Customer[]): string | undefined {
  const seen = new Set(customers.filter((customer) => customer.lastInvoicedAt).map((customer) => customer.currency));
  return seen.size === 1 ? [...seen][0] : undefined;
}
