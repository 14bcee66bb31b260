// Saved services: kept up to date from the lines of every invoice issued, and their currency filled in.
import type { Customer, InvoiceItem, Service } from "../records/index.ts";
import { commonCustomerCurrency, sameNameTurkish } from "./customers.ts";

/** The figures of an invoice line that a saved service keeps. */
export type ServiceLineFields = Pick<
  Service,
  "quantity" | "unitPrice" | "VATRate" | "unitType" | "discountRate" | "discountAmount" | "discountReason" | "gtip"
>;

/** A saved service (without its id) made from an invoice line. */
export function serviceFields(line: ServiceLineFields, name: string, currency: string): Omit<Service, "id"> {
  return {
    name,
    quantity: line.quantity,
    unitPrice: line.unitPrice,
    VATRate: line.VATRate,
    unitType: line.unitType,
    discountRate: line.discountRate,
    discountAmount: line.discountAmount,
    discountReason: line.discountReason,
    gtip: line.gtip,
    currency,
  };
}

function serviceFromLine(line: InvoiceItem, id: string, name: string, currency: string): Service {
  return { id, ...serviceFields(line, name, currency) };
}

// A line overwrites a saved service only when no price in another currency would be lost by it.
function mayOverwrite(service: Service, line: InvoiceItem, invoiceCurrency: string): boolean {
  const picked = line.pickedFrom?.id === service.id ? line.pickedFrom : undefined;
  if (picked?.converted) return false;
  if (picked?.currency !== undefined && picked.currency !== invoiceCurrency) return false;
  return service.currency === undefined || service.currency === invoiceCurrency;
}

export function mergeSavedServices(
  services: readonly Service[],
  lines: readonly InvoiceItem[],
  makeId: () => string,
  invoiceCurrency: string,
): Service[] {
  const merged = [...services];
  for (const line of lines) {
    const name = line.name.trim();
    if (name === "") continue;
    const at = merged.findIndex((service) => sameNameTurkish(service.name, name));
    const found = merged[at];
    if (found === undefined) {
      merged.push(serviceFromLine(line, makeId(), name, invoiceCurrency));
    } else if (mayOverwrite(found, line, invoiceCurrency)) {
      merged[at] = serviceFromLine(line, found.id, name, invoiceCurrency);
    }
  }
  return merged;
}

export function fillServiceCurrency(services: readonly Service[], customers: readonly Customer[]): Service[] {
  const currency = commonCustomerCurrency(customers);
  if (!currency) return [...services];
  return services.map((service) => (service.currency ? service : { ...service, currency }));
}
