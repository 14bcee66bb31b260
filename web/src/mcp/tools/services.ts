// The saved services (invoice lines) of a company as agents read and change them.
import { commonCustomerCurrency, sameNameTurkish } from "../../invoice/customers";
import type { Service } from "../../records";
import { ARGUMENT_TEXTS, currencyArgument, hasTwoDecimals, textArgument, unitArgument } from "../args";
import { TEXT_LIMITS } from "../../records/text-limits";
import type { McpToolContext } from "../context-types";
import { defineTool, givesAny, matchesWords, nothingToChange, toolError, toolResult } from "../framework";
import { notSaved } from "./not-saved";
import { z } from "../zod";

export function serviceView(service: Service): Record<string, unknown> {
  return {
    currency: service.currency,
    discountRate: service.discountRate === 0 ? undefined : service.discountRate,
    id: service.id,
    name: service.name,
    quantity: service.quantity,
    unitPrice: service.unitPrice,
    unitType: service.unitType,
    VATRate: service.VATRate,
  };
}

const nameArgument = textArgument().trim().min(1).describe("Name as it goes on the invoice line");
const unitPriceArgument = z
  .number()
  .positive()
  .max(1_000_000_000)
  .refine(hasTwoDecimals, ARGUMENT_TEXTS.twoDecimals)
  .describe("Unit price excluding VAT and above 0, in the service currency");

const serviceFields = {
  currency: currencyArgument.optional().describe("The price's currency, e.g. TRY or USD"),
  discountRate: z.number().min(0).max(100).optional().describe("Discount rate as a percentage"),
  name: nameArgument.optional(),
  quantity: z.number().positive().optional().describe("Default quantity"),
  unitPrice: unitPriceArgument.optional(),
  unitType: unitArgument
    .optional()
    .describe("GİB unit code: 'C62' (piece), 'HUR' (hour), 'DAY' (day), 'MON' (month), 'ANN' (year)"),
  VATRate: z.number().int().min(0).max(100).optional().describe("VAT rate as a whole percentage"),
};

const SERVICE_FIELD_NAMES = Object.keys(serviceFields);

const serviceIdArgument = textArgument(TEXT_LIMITS.id).min(1).describe("The service's id from list_services");

export const SERVICE_TEXTS = {
  unknown: "Bu hizmet kayıtlı değil. Kayıtlı hizmetleri list_services ile listele.",
  exists: "Bu adla bir hizmet zaten kayıtlı. Değiştirmek için update_service’i kullan.",
  existsOther: "Bu adla başka bir hizmet kayıtlı.",
} as const;

const findService = (context: McpToolContext, id: string) => context.company().services.find((s) => s.id === id);
const unknownService = () => toolError(SERVICE_TEXTS.unknown, { code: "unknown-service" });

export const listServices = defineTool({
  name: "list_services",
  description:
    "The active company's saved services (invoice lines) in Korvane with their prices, units and VAT rates, for create_invoice's items. unitPrice is in the service's currency; a service without one was saved before services had a currency, and its price was meant for the invoice's currency. create_invoice does not convert prices.",
  annotations: { openWorldHint: false, readOnlyHint: true },
  inputSchema: z.object({ query: textArgument().optional().describe("Words to look for; all of them must match") }),
  gib: false,
  async run(context, { query }) {
    const services = context.company().services.filter((service) => matchesWords(query, service.name));
    return toolResult({ services: services.map(serviceView) }, `${services.length} hizmet`);
  },
});

export const getService = defineTool({
  name: "get_service",
  description: "One saved service by its id: price, currency, unit, quantity and VAT rate.",
  annotations: { openWorldHint: false, readOnlyHint: true },
  inputSchema: z.object({ id: serviceIdArgument }),
  gib: false,
  async run(context, { id }) {
    const service = findService(context, id);
    if (!service) return unknownService();
    return toolResult(serviceView(service), service.name);
  },
});

export const createService = defineTool({
  name: "create_service",
  description:
    "Save a new service in Korvane (Hizmetler) for the active company: a name, a unit price and its currency (default: the currency the company's invoices are in, else TRY), unit (default C62), quantity (default 1) and VAT rate (default 20). A service with the same name is refused. create_invoice also saves its lines by itself.",
  annotations: { destructiveHint: false, openWorldHint: false },
  inputSchema: z.object({ ...serviceFields, name: nameArgument, unitPrice: unitPriceArgument }),
  gib: false,
  summarize: ({ name }) => name,
  async run(context, args) {
    const company = context.company();
    const same = company.services.find((service) => sameNameTurkish(service.name, args.name));
    if (same) return toolError(SERVICE_TEXTS.exists, { code: "exists", id: same.id });
    const service: Service = {
      currency: args.currency ?? commonCustomerCurrency(company.customers) ?? "TRY",
      discountAmount: 0,
      discountRate: args.discountRate ?? 0,
      discountReason: "",
      gtip: "",
      id: context.newId(),
      name: args.name,
      quantity: args.quantity ?? 1,
      unitPrice: args.unitPrice,
      unitType: args.unitType ?? "C62",
      VATRate: args.VATRate ?? 20,
    };
    const notStored = context.setServices((current) => [...current, service]);
    if (notStored) return notSaved(notStored);
    return toolResult({ message: "Hizmet kaydedildi.", service: serviceView(service) }, service.name);
  },
});

export const updateService = defineTool({
  name: "update_service",
  description: "Change a saved service by its id. Only the fields given change. Invoices already made do not change.",
  annotations: { destructiveHint: false, idempotentHint: true, openWorldHint: false },
  inputSchema: z.object({ id: serviceIdArgument, ...serviceFields }),
  gib: false,
  async run(context, { id, ...fields }) {
    if (!givesAny(fields, SERVICE_FIELD_NAMES)) return nothingToChange(SERVICE_FIELD_NAMES);
    const stored = findService(context, id);
    if (!stored) return unknownService();
    const name = fields.name;
    if (name !== undefined && context.company().services.some((s) => s.id !== id && sameNameTurkish(s.name, name)))
      return toolError(SERVICE_TEXTS.existsOther, { code: "exists" });
    const service: Service = { ...stored };
    for (const [key, value] of Object.entries(fields)) if (value !== undefined) Object.assign(service, { [key]: value });
    const notStored = context.setServices((current) => current.map((s) => (s.id === id ? service : s)));
    if (notStored) return notSaved(notStored);
    return toolResult({ message: "Hizmet güncellendi.", service: serviceView(service) }, service.name);
  },
});

export const deleteService = defineTool({
  name: "delete_service",
  description:
    "Delete a saved service by its id. Invoices already made do not change. Cannot be undone. Needs Ajanlar onaylayabilir ve silebilir switched on in Korvane.",
  annotations: { destructiveHint: true, idempotentHint: true, openWorldHint: false },
  inputSchema: z.object({ id: serviceIdArgument }),
  gib: false,
  limit: { max: 10, windowMs: 60_000 },
  async run(context, { id }) {
    const service = findService(context, id);
    if (!service) return unknownService();
    const { name } = service;
    const notStored = context.setServices((current) => current.filter((s) => s.id !== id));
    if (notStored) return notSaved(notStored);
    context.onAction({ kind: "service-deleted", name });
    return toolResult({ message: "Hizmet silindi.", name }, `${name} silindi`);
  },
});
