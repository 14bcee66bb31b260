// Customers and services found in a scan, and their merge into the company's saved records, with
// the customer and service rules of the invoice core.
import type { PortalInvoice, PortalInvoiceLine } from "../invoice/invoice-shapes";
import {
  customerDefaultsFromForm,
  customerDisplayName,
  customerPdfLanguage,
  findCustomerByTaxId,
  findSavedCustomer,
  sameNameTurkish,
  upperName,
  upsertSavedCustomer,
} from "../invoice/customers";
import { istisnaCodeFromNote } from "../invoice/istisna";
import { serviceFields } from "../invoice/services";
import { isPlaceholderTaxId } from "../invoice/tax-ids";
import { portalDateOf } from "../portal/dates";
import {
  BLANK_ADVANCED_FIELDS,
  type Customer,
  type InvoiceForm,
  type Service,
} from "../records";
import type { ScannedInvoice } from "./scan";

export interface CustomerCandidate {
  key: string;
  name: string;
  taxID: string;
  invoiceCount: number;
  latest: ScannedInvoice<PortalInvoice>;
  existing: boolean;
}

export type ImportedService = Omit<Service, "id">;

export interface ServiceCandidate {
  key: string;
  service: ImportedService;
  existing: boolean;
}

export interface ImportCandidates {
  customers: CustomerCandidate[];
  services: ServiceCandidate[];
  /** Lines not offered as services because a quantity, price or rate on them is below zero. */
  negativeLines?: number;
}

/** A line of a return or a correction: nothing a user invoices as a service. */
function hasNegativeValue(line: PortalInvoiceLine): boolean {
  return [line.quantity, line.unitPrice, line.VATRate, line.discountRate, line.discountAmount].some((value) => value < 0);
}

function dayTime(date: string): number {
  return portalDateOf(date)?.getTime() ?? Number.NEGATIVE_INFINITY;
}

/** Keys by group: a name equal to one seen before in its group takes that first name's key. */
function groupedKey(groups: Map<string, { name: string; key: string }[]>, group: string, name: string, makeKey: () => string) {
  const seen = groups.get(group) ?? [];
  groups.set(group, seen);
  const earlier = seen.find((entry) => sameNameTurkish(entry.name, name));
  if (earlier) return earlier.key;
  const key = makeKey();
  seen.push({ name, key });
  return key;
}

function serviceOf(line: PortalInvoiceLine, name: string, currency: string): ImportedService {
  return serviceFields(line, name, currency);
}

export function collectImportCandidates(
  scanned: readonly ScannedInvoice<PortalInvoice>[],
  customers: readonly Customer[],
  services: readonly Pick<Service, "name">[],
): ImportCandidates {
  const ordered = scanned
    .map((invoice, index) => ({ invoice, index }))
    .sort((a, b) => dayTime(a.invoice.date) - dayTime(b.invoice.date) || a.index - b.index)
    .map(({ invoice }) => invoice);

  const customerByKey = new Map<string, CustomerCandidate & { firstSeen: number }>();
  const serviceByKey = new Map<string, ServiceCandidate & { date: string; firstSeen: number }>();
  const nameGroups = new Map<string, { name: string; key: string }[]>();
  const lineGroups = new Map<string, { name: string; key: string }[]>();
  let negativeLines = 0;

  for (const invoice of ordered) {
    const recipient = invoice.detail.recipient;
    const taxID = recipient.taxIDOrTRID.trim();
    const name = customerDisplayName(recipient);
    const country = recipient.country.trim();
    const placeholder = isPlaceholderTaxId(taxID);
    const key = placeholder
      ? groupedKey(nameGroups, `${taxID}\u0000${country}`, name, () => `${taxID}:${upperName(name)}:${country}`)
      : taxID;
    const existing = placeholder
      ? findSavedCustomer(customers, taxID, name, country) !== undefined
      : findCustomerByTaxId(customers, taxID) !== undefined;
    const before = customerByKey.get(key);
    customerByKey.set(key, {
      key,
      name,
      taxID,
      invoiceCount: (before?.invoiceCount ?? 0) + 1,
      latest: invoice,
      existing,
      firstSeen: before?.firstSeen ?? customerByKey.size,
    });

    const currency = invoice.detail.settings.currency;
    for (const line of invoice.detail.items) {
      const lineName = line.name.trim();
      if (lineName === "") continue;
      if (hasNegativeValue(line)) {
        negativeLines++;
        continue;
      }
      const group = `${line.unitType}:${currency}`;
      const lineKey = groupedKey(lineGroups, group, lineName, () => `${upperName(lineName)}:${group}`);
      const seenBefore = serviceByKey.get(lineKey);
      serviceByKey.set(lineKey, {
        key: lineKey,
        service: serviceOf(line, lineName, currency),
        existing: services.some((s) => sameNameTurkish(s.name, lineName)),
        date: invoice.date,
        firstSeen: seenBefore?.firstSeen ?? serviceByKey.size,
      });
    }
  }

  const customerList = [...customerByKey.values()]
    .sort(
      (a, b) =>
        Number(a.existing) - Number(b.existing) ||
        dayTime(b.latest.date) - dayTime(a.latest.date) ||
        a.firstSeen - b.firstSeen,
    )
    .map(({ firstSeen: _f, ...candidate }) => candidate);
  const serviceList = [...serviceByKey.values()]
    .sort(
      (a, b) => Number(a.existing) - Number(b.existing) || dayTime(b.date) - dayTime(a.date) || a.firstSeen - b.firstSeen,
    )
    .map(({ firstSeen: _f, date: _d, ...candidate }) => candidate);
  return { customers: customerList, services: serviceList, ...(negativeLines > 0 ? { negativeLines } : {}) };
}

export interface ApplyImportOptions {
  newId: () => string;
  /** The due date the system stored for an invoice it created. */
  dueDateOf?: (ettn: string) => string | undefined;
  /** Stands for the invoice date of an invoice without one. */
  now?: Date;
}

export function applyImportSelection(
  current: { customers: readonly Customer[]; services: readonly Service[] },
  chosen: ImportCandidates,
  { newId, dueDateOf = () => undefined, now = new Date() }: ApplyImportOptions,
): { customers: Customer[]; services: Service[] } {
  let customers = [...current.customers];
  for (const candidate of chosen.customers) {
    if (candidate.existing) continue;
    const invoice = candidate.latest;
    const detail = invoice.detail;
    const istisnaCode = detail.settings.invoiceType === "ISTISNA" ? istisnaCodeFromNote(detail.note) : undefined;
    const form: InvoiceForm = {
      recipient: { ...detail.recipient, id: "" },
      invoiceSettings: { ...detail.settings, ...(istisnaCode !== undefined ? { istisnaCode } : {}) },
      items: detail.items.map((item, index) => ({ ...item, id: String(index) })),
      note: detail.note,
      advancedFields: { ...BLANK_ADVANCED_FIELDS, dueDate: dueDateOf(invoice.ettn) ?? "" },
    };
    const defaults = customerDefaultsFromForm(form, {
      date: invoice.date,
      pdfLanguage: customerPdfLanguage(detail.recipient),
    });
    const invoiceDay = portalDateOf(invoice.date);
    customers = upsertSavedCustomer(customers, detail.recipient, defaults, newId, invoiceDay ?? now).customers;
  }
  const added = chosen.services
    .filter((candidate) => !candidate.existing)
    .map((candidate): Service => ({ ...candidate.service, id: newId() }));
  return { customers, services: [...current.services, ...added] };
}
