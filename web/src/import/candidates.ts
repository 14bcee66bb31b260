// Customers and services found in a scan, and their merge into the company's saved records. The
// matching rules are the customer and service rules of the invoice core, passed in.
import { portalDateOf } from "../portal/dates";
import type { ScannedInvoice } from "./scan";

export interface ImportedRecipient {
  taxIDOrTRID: string;
  title: string;
  name: string;
  surname: string;
  country: string;
  [field: string]: unknown;
}

export interface ImportedLine {
  name: string;
  quantity: number;
  unitPrice: number;
  VATRate: number;
  unitType: string;
  discountRate: number;
  discountAmount: number;
  discountReason: string;
  gtip: string;
}

/** The invoice as the invoice conversions read it from a portal detail. */
export interface ImportedInvoice {
  recipient: ImportedRecipient;
  settings: { currency: string; currencyRate?: string; invoiceType: string; [field: string]: unknown };
  items: ImportedLine[];
  note: string;
}

export interface SavedCustomerLike {
  id: string;
  taxIDOrTRID: string;
  [field: string]: unknown;
}

export interface SavedServiceLike {
  id: string;
  name: string;
  [field: string]: unknown;
}

export interface CustomerCandidate {
  key: string;
  name: string;
  taxID: string;
  invoiceCount: number;
  latest: ScannedInvoice<ImportedInvoice>;
  existing: boolean;
}

export type ImportedService = ImportedLine & { currency: string };

export interface ServiceCandidate {
  key: string;
  service: ImportedService;
  existing: boolean;
}

export interface ImportCandidates {
  customers: CustomerCandidate[];
  services: ServiceCandidate[];
}

/** The customer and service rules the import matches and merges with. */
export interface ImportRules<C extends SavedCustomerLike = SavedCustomerLike> {
  isPlaceholderTaxId(text: string): boolean;
  upperName(text: string): string;
  sameNameTurkish(a: string, b: string): boolean;
  customerDisplayName(recipient: ImportedRecipient | C): string;
  findSavedCustomer(customers: readonly C[], taxID: string, name: string): C | undefined;
  findCustomerByTaxId(customers: readonly C[], taxID: string): C | undefined;
  istisnaCodeFromNote(note: string): string | undefined;
  customerPdfLanguage(recipient: ImportedRecipient): string;
  customerDefaultsFromForm(form: unknown, options: { date: string; pdfLanguage: string }): unknown;
  upsertSavedCustomer(
    customers: readonly C[],
    recipient: ImportedRecipient,
    defaults: unknown,
    newId: () => string,
    now: Date,
  ): { added: boolean; customers: C[] };
}

function dayTime(date: string): number {
  return portalDateOf(date)?.getTime() ?? Number.NEGATIVE_INFINITY;
}

/** Keys by group: a name equal to one seen before in its group takes that first name's key. */
function groupedKey(
  groups: Map<string, { name: string; key: string }[]>,
  group: string,
  name: string,
  makeKey: () => string,
  same: (a: string, b: string) => boolean,
): string {
  const seen = groups.get(group) ?? [];
  groups.set(group, seen);
  const earlier = seen.find((entry) => same(entry.name, name));
  if (earlier) return earlier.key;
  const key = makeKey();
  seen.push({ name, key });
  return key;
}

export function collectImportCandidates<C extends SavedCustomerLike>(
  scanned: readonly ScannedInvoice<ImportedInvoice>[],
  customers: readonly C[],
  services: readonly SavedServiceLike[],
  rules: ImportRules<C>,
): ImportCandidates {
  const ordered = scanned
    .map((invoice, index) => ({ invoice, index }))
    .sort((a, b) => dayTime(a.invoice.date) - dayTime(b.invoice.date) || a.index - b.index)
    .map(({ invoice }) => invoice);

  const customerByKey = new Map<string, CustomerCandidate & { firstSeen: number }>();
  const serviceByKey = new Map<string, ServiceCandidate & { date: string; firstSeen: number }>();
  const nameGroups = new Map<string, { name: string; key: string }[]>();
  const lineGroups = new Map<string, { name: string; key: string }[]>();

  for (const invoice of ordered) {
    const recipient = invoice.detail.recipient;
    const taxID = recipient.taxIDOrTRID.trim();
    const name = rules.customerDisplayName(recipient);
    const placeholder = rules.isPlaceholderTaxId(taxID);
    const key = placeholder
      ? groupedKey(
          nameGroups,
          `${taxID}\u0000${recipient.country.trim()}`,
          name,
          () => `${taxID}:${rules.upperName(name)}:${recipient.country.trim()}`,
          rules.sameNameTurkish,
        )
      : taxID;
    const existing = placeholder
      ? rules.findSavedCustomer(customers, taxID, name) !== undefined
      : rules.findCustomerByTaxId(customers, taxID) !== undefined;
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
      const group = `${line.unitType}:${currency}`;
      const lineKey = groupedKey(
        lineGroups,
        group,
        lineName,
        () => `${rules.upperName(lineName)}:${group}`,
        rules.sameNameTurkish,
      );
      const seenBefore = serviceByKey.get(lineKey);
      serviceByKey.set(lineKey, {
        key: lineKey,
        service: { ...line, name: lineName, currency },
        existing: services.some((s) => rules.sameNameTurkish(s.name, lineName)),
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
  return { customers: customerList, services: serviceList };
}

export interface ApplyImportOptions {
  newId: () => string;
  dueDateOf?: (ettn: string) => string | undefined;
  now?: Date;
}

export function applyImportSelection<C extends SavedCustomerLike, S extends SavedServiceLike>(
  current: { customers: readonly C[]; services: readonly S[] },
  chosen: ImportCandidates,
  rules: ImportRules<C>,
  { newId, dueDateOf = () => undefined, now = new Date() }: ApplyImportOptions,
): { customers: C[]; services: S[] } {
  let customers = [...current.customers];
  for (const candidate of chosen.customers) {
    if (candidate.existing) continue;
    const invoice = candidate.latest;
    const detail = invoice.detail;
    const istisnaCode =
      detail.settings.invoiceType === "ISTISNA" ? rules.istisnaCodeFromNote(detail.note) : undefined;
    const form = {
      recipient: { ...detail.recipient, id: "" },
      invoiceSettings: { ...detail.settings, istisnaCode },
      items: detail.items.map((item, index) => ({ ...item, id: String(index) })),
      note: detail.note,
      advancedFields: { dueDate: dueDateOf(invoice.ettn) ?? "" },
    };
    const defaults = rules.customerDefaultsFromForm(form, {
      date: invoice.date,
      pdfLanguage: rules.customerPdfLanguage(detail.recipient),
    });
    const invoiceDay = portalDateOf(invoice.date);
    customers = rules.upsertSavedCustomer(customers, detail.recipient, defaults, newId, invoiceDay ?? now).customers;
  }
  const added = chosen.services
    .filter((candidate) => !candidate.existing)
    .map((candidate) => ({ ...candidate.service, id: newId() }) as unknown as S);
  return { customers, services: [...current.services, ...added] };
}
