// The saved customers of a company as agents read and change them.
import { customerDisplayName, findSavedCustomer } from "../../invoice/customers";
import { foreignCountryProblem, recipientNameProblem } from "../../invoice/recipient-checks";
import { compactTaxId, sameAsOwnTaxIdWarning, taxIdProblem } from "../../invoice/tax-ids";
import { istisnaVatProblem } from "../../invoice/validation";
import type { Customer } from "../../records";
import { choiceArgument, currencyArgument, textArgument } from "../args";
import { TEXT_LIMITS } from "../../records/text-limits";
import type { McpToolContext } from "../context-types";
import { defineTool, givesAny, nothingToChange, resolveCountry, toolError, toolResult } from "../framework";
import { notSaved } from "./not-saved";
import { z } from "../zod";
import { customerView } from "./customer-view";

const customerFields = {
  city: textArgument().optional().describe("City"),
  country: textArgument()
    .optional()
    .describe("Country in Turkish or English, e.g. 'Almanya', 'Germany'. Needed for customers abroad."),
  district: textArgument().optional().describe("District"),
  fullAddress: textArgument().optional().describe("Full address"),
  name: textArgument().optional().describe("First name, for a person"),
  surname: textArgument().optional().describe("Last name, for a person"),
  taxIDOrTRID: textArgument(TEXT_LIMITS.taxIdInput).optional().describe("VKN (10 digits) or TCKN (11 digits); 2222222222 for any customer abroad"),
  taxOffice: textArgument().optional().describe("Tax office (vergi dairesi)"),
  title: textArgument().optional().describe("Company name (unvan). For a person, give name and surname."),
};

const customerDefaultFields = {
  currency: currencyArgument.nullable().optional().describe("Default invoice currency, e.g. USD"),
  dueDays: z.number().int().min(0).max(365).nullable().optional().describe("Days to pay after the invoice date, printed on the PDF"),
  invoiceType: choiceArgument(["SATIS", "ISTISNA"]).nullable().optional().describe("Default invoice type"),
  istisnaCode: choiceArgument(["301", "302", "350"])
    .nullable()
    .optional()
    .describe("Default İstisna reason: 301 goods export, 302 service export, 350 other"),
  pdfLanguage: choiceArgument(["tr", "en", "both"]).nullable().optional().describe("PDF language"),
  VATRate: z.number().int().min(0).max(100).nullable().optional().describe("Default VAT rate"),
};

const customerIdArgument = textArgument(TEXT_LIMITS.id).min(1).describe("The customer's id from list_customers");

export type CustomerPatch = {
  [K in keyof typeof customerFields]?: string;
} & {
  [K in keyof typeof customerDefaultFields]?: z.output<(typeof customerDefaultFields)[K]>;
};

const CUSTOMER_FIELD_NAMES = [...Object.keys(customerFields), ...Object.keys(customerDefaultFields)];

const DEFAULT_KEYS = Object.keys(customerDefaultFields) as (keyof typeof customerDefaultFields)[];

export const CUSTOMER_TEXTS = {
  unknown: "Bu müşteri kayıtlı değil. Kayıtlı müşterileri list_customers ile listele.",
  invalid: "Kaydedilmedi: bazı bilgiler eksik ya da hatalı.",
  exists: "Bu müşteri zaten kayıtlı. Değiştirmek için update_customer’ı kullan.",
  existsOther: "Bu VKN / TCKN ve adla başka bir müşteri kayıtlı.",
  unknownCountry: (country: string) =>
    `${country} GİB’in ülke listesinde yok. Ülkenin Türkçe ya da İngilizce adını yaz, örneğin Almanya.`,
} as const;

/** The customer with the given arguments laid over it, or the problems that keep it from being saved. */
export function applyCustomerPatch(
  customer: Customer,
  patch: CustomerPatch,
): { ok: true; customer: Customer } | { ok: false; fields: Record<string, string> } {
  const next: Customer = { ...customer };
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) continue;
    if (value === null && (DEFAULT_KEYS as string[]).includes(key)) delete next[key as keyof Customer];
    else Object.assign(next, { [key]: value });
  }
  const fields: Record<string, string> = {};
  let countryFound = true;
  if (patch.country !== undefined) {
    const resolved = resolveCountry(patch.country);
    if (resolved === null) {
      fields.country = CUSTOMER_TEXTS.unknownCountry(patch.country);
      countryFound = false;
    } else next.country = resolved;
  }
  next.taxIDOrTRID = compactTaxId(next.taxIDOrTRID);
  const taxIdText = taxIdProblem(next.taxIDOrTRID);
  if (taxIdText) fields.taxIDOrTRID = taxIdText;
  const nameText = recipientNameProblem(next);
  if (nameText) fields.title = nameText;
  if (countryFound) {
    const countryText = foreignCountryProblem(next);
    if (countryText) fields.country = countryText;
  }
  const vat = istisnaVatProblem(next).VATRate;
  if (vat) fields.VATRate = vat;
  return Object.keys(fields).length > 0 ? { ok: false, fields } : { ok: true, customer: next };
}

const EMPTY_CUSTOMER: Omit<Customer, "id"> = {
  city: "",
  country: "",
  district: "",
  fullAddress: "",
  name: "",
  surname: "",
  taxIDOrTRID: "",
  taxOffice: "",
  title: "",
};

function warningsOf(context: McpToolContext, customer: Customer) {
  const taxIDOrTRID = sameAsOwnTaxIdWarning(customer.taxIDOrTRID, context.company().companyInfo.taxID);
  return taxIDOrTRID ? { taxIDOrTRID } : undefined;
}

const findCustomer = (context: McpToolContext, id: string) => context.company().customers.find((c) => c.id === id);
const unknownCustomer = () => toolError(CUSTOMER_TEXTS.unknown, { code: "unknown-customer" });
const invalidCustomer = (fields: Record<string, string>) =>
  toolError(CUSTOMER_TEXTS.invalid, { code: "invalid-customer", fields });

export const getCustomer = defineTool({
  name: "get_customer",
  description: "One saved customer by its id: details and invoice defaults.",
  annotations: { openWorldHint: false, readOnlyHint: true },
  inputSchema: z.object({ id: customerIdArgument }),
  gib: false,
  async run(context, { id }) {
    const customer = findCustomer(context, id);
    if (!customer) return unknownCustomer();
    return toolResult(customerView(customer), customerDisplayName(customer));
  },
});

export const createCustomer = defineTool({
  name: "create_customer",
  description:
    "Save a new customer in Korvane (Müşteriler) for the active company. Give a VKN/TCKN and an unvan, or a first and last name for a person; a customer abroad takes 2222222222 and its country. Invoice defaults are optional: without them the customer follows where it is (abroad: İstisna and an English PDF; in Türkiye: Satış, TRY and a Turkish PDF). A customer with the same VKN/TCKN and name is refused. create_invoice also saves its recipient by itself.",
  annotations: { destructiveHint: false, openWorldHint: false },
  inputSchema: z.object({ ...customerFields, ...customerDefaultFields }),
  gib: false,
  summarize: (args) =>
    args.title?.trim() || [args.name?.trim(), args.surname?.trim()].filter(Boolean).join(" ") || "Müşteri",
  async run(context, args) {
    const patched = applyCustomerPatch({ ...EMPTY_CUSTOMER, id: context.newId() }, args);
    if (!patched.ok) return invalidCustomer(patched.fields);
    const customer = patched.customer;
    const saved = findSavedCustomer(
      context.company().customers,
      customer.taxIDOrTRID,
      customerDisplayName(customer),
      customer.country,
    );
    if (saved) return toolError(CUSTOMER_TEXTS.exists, { code: "exists", id: saved.id });
    const notStored = context.setCustomers((current) => [...current, customer]);
    if (notStored) return notSaved(notStored);
    return toolResult(
      { customer: customerView(customer), message: "Müşteri kaydedildi.", warnings: warningsOf(context, customer) },
      customerDisplayName(customer),
    );
  },
});

export const updateCustomer = defineTool({
  name: "update_customer",
  description:
    "Change a saved customer's details or invoice defaults by its id. Only the fields given change; a default given as null is removed. Invoices already made do not change.",
  annotations: { destructiveHint: false, idempotentHint: true, openWorldHint: false },
  inputSchema: z.object({ id: customerIdArgument, ...customerFields, ...customerDefaultFields }),
  gib: false,
  async run(context, { id, ...patch }) {
    if (!givesAny(patch, CUSTOMER_FIELD_NAMES)) return nothingToChange(CUSTOMER_FIELD_NAMES);
    const stored = findCustomer(context, id);
    if (!stored) return unknownCustomer();
    const patched = applyCustomerPatch(stored, patch);
    if (!patched.ok) return invalidCustomer(patched.fields);
    const customer = patched.customer;
    const others = context.company().customers.filter((c) => c.id !== id);
    const same = findSavedCustomer(others, customer.taxIDOrTRID, customerDisplayName(customer), customer.country);
    if (same) return toolError(CUSTOMER_TEXTS.existsOther, { code: "exists", id: same.id });
    const notStored = context.setCustomers((current) => current.map((c) => (c.id === id ? customer : c)));
    if (notStored) return notSaved(notStored);
    return toolResult(
      { customer: customerView(customer), message: "Müşteri güncellendi.", warnings: warningsOf(context, customer) },
      customerDisplayName(customer),
    );
  },
});

export const deleteCustomer = defineTool({
  name: "delete_customer",
  description:
    "Delete a saved customer by its id. Invoices already made do not change. Cannot be undone. Needs Ajanlar onaylayabilir ve silebilir switched on in Korvane.",
  annotations: { destructiveHint: true, idempotentHint: true, openWorldHint: false },
  inputSchema: z.object({ id: customerIdArgument }),
  gib: false,
  limit: { max: 10, windowMs: 60_000 },
  async run(context, { id }) {
    const customer = findCustomer(context, id);
    if (!customer) return unknownCustomer();
    const name = customerDisplayName(customer);
    const notStored = context.setCustomers((current) => current.filter((c) => c.id !== id));
    if (notStored) return notSaved(notStored);
    context.onAction({ kind: "customer-deleted", name });
    return toolResult({ message: "Müşteri silindi.", name }, `${name} silindi`);
  },
});
