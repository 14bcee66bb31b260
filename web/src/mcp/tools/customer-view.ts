// A saved customer as the agent tools show it.
import { customerDefaults, customerDisplayName } from "../../invoice/customers";
import type { Customer } from "../../records";

export function customerView(customer: Customer): Record<string, unknown> {
  const defaults = customerDefaults(customer);
  const optional = (text: string) => (text === "" ? undefined : text);
  return {
    address: customer.fullAddress,
    city: optional(customer.city),
    country: optional(customer.country),
    defaults: {
      currency: defaults.currency,
      dueDays: defaults.dueDays,
      invoiceType: defaults.invoiceType,
      pdfLanguage: defaults.pdfLanguage,
      VATRate: defaults.VATRate,
      istisnaCode: defaults.istisnaCode,
    },
    district: optional(customer.district),
    id: customer.id,
    lastInvoicedAt: customer.lastInvoicedAt,
    name: customerDisplayName(customer),
    personName: optional(customer.name),
    personSurname: optional(customer.surname),
    taxIDOrTRID: customer.taxIDOrTRID,
    taxOffice: optional(customer.taxOffice),
    title: optional(customer.title),
  };
}
