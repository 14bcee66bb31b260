// How a saved customer reads in the list and in headings.
import { matchesSearch } from "@korvane/ui";
import { countryLabel } from "../../invoice/countries";
import type { Customer } from "../../records";

export function customerSubtitle(customer: Customer): string {
  const place = customer.city.trim() || (customer.country.trim() ? countryLabel(customer.country) : "");
  const parts = [customer.taxIDOrTRID.trim(), place].filter((part) => part !== "");
  return parts.length > 0 ? parts.join(" · ") : "VKN / TCKN eklenmedi";
}

export const customerMatches = (customer: Customer, query: string) =>
  matchesSearch(query, customer.title, customer.name, customer.surname, customer.taxIDOrTRID, customer.city);

/** A patch where an absent value removes the field, so an unset default is stored as no field at all. */
export function patched<T extends object>(record: T, patch: Partial<T>): T {
  const next = { ...record, ...patch };
  for (const [key, value] of Object.entries(patch)) if (value === undefined) delete (next as Record<string, unknown>)[key];
  return next;
}
