// Stored customers, services and company details brought to their full shape when they are read: a
// copy kept from an older version, or edited by hand, may lack members or hold values of another
// type, and every screen and tool reads these records without checking each member. Known values
// and members this version does not know are kept; a missing or unusable text becomes empty and a
// missing or unusable choice or number takes its default.
import { BLANK_COMPANY_INFO, defaultItemAdvanced, type CompanyInfo, type Customer, type IdSource, type Service } from "../records/index.ts";

const RECIPIENT_TEXTS = [
  "taxIDOrTRID",
  "taxOffice",
  "title",
  "name",
  "surname",
  "fullAddress",
  "country",
  "city",
  "district",
] as const;
const COMPANY_TEXTS = Object.keys(BLANK_COMPANY_INFO) as (keyof typeof BLANK_COMPANY_INFO)[];
const PDF_LANGUAGES: readonly unknown[] = ["tr", "en", "both"];
const PDF_STYLES: readonly unknown[] = ["classic", "minimal"];

function text(value: unknown): string {
  if (typeof value === "string") return value;
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

function number(value: unknown, fallback: number): number {
  if (typeof value === "number" && Number.isFinite(value)) return value;
  if (typeof value === "string" && /^-?\d+(\.\d+)?$/.test(value.trim())) return Number(value);
  return fallback;
}

function id(value: unknown, makeId: IdSource): string {
  const stored = text(value);
  return stored === "" ? makeId() : stored;
}

/** Sets the member when `keep` accepts the stored value, removes it otherwise. */
function optional(record: Record<string, unknown>, key: string, keep: (value: unknown) => boolean): void {
  if (!Object.hasOwn(record, key)) return;
  if (!keep(record[key])) delete record[key];
}

const nonEmptyText = (value: unknown) => typeof value === "string" && value !== "";
const finiteNumber = (value: unknown) => typeof value === "number" && Number.isFinite(value);

export function normalizeStoredCustomer(stored: Record<string, unknown>, makeId: IdSource): Customer {
  const customer: Record<string, unknown> = { ...stored, id: id(stored.id, makeId) };
  for (const key of RECIPIENT_TEXTS) customer[key] = text(stored[key]);
  optional(customer, "currency", nonEmptyText);
  optional(customer, "dueDays", (value) => Number.isInteger(value) && (value as number) >= 0);
  optional(customer, "invoiceType", nonEmptyText);
  optional(customer, "istisnaCode", nonEmptyText);
  optional(customer, "pdfLanguage", (value) => PDF_LANGUAGES.includes(value));
  optional(customer, "VATRate", finiteNumber);
  optional(customer, "lastInvoicedAt", nonEmptyText);
  return customer as unknown as Customer;
}

export function normalizeStoredService(stored: Record<string, unknown>, makeId: IdSource): Service {
  const service: Record<string, unknown> = {
    ...stored,
    id: id(stored.id, makeId),
    name: text(stored.name),
    quantity: number(stored.quantity, 1),
    unitPrice: number(stored.unitPrice, 0),
    VATRate: number(stored.VATRate, 20),
    unitType: text(stored.unitType) || defaultItemAdvanced.unitType,
    discountRate: number(stored.discountRate, defaultItemAdvanced.discountRate),
    discountAmount: number(stored.discountAmount, defaultItemAdvanced.discountAmount),
    discountReason: text(stored.discountReason),
    gtip: text(stored.gtip),
  };
  optional(service, "currency", nonEmptyText);
  return service as unknown as Service;
}

export function normalizeStoredCompanyInfo(stored: Record<string, unknown>): CompanyInfo {
  const info: Record<string, unknown> = { ...stored };
  for (const key of COMPANY_TEXTS) info[key] = text(stored[key]);
  optional(info, "logo", nonEmptyText);
  optional(info, "pdfStyle", (value) => PDF_STYLES.includes(value));
  return info as unknown as CompanyInfo;
}
