// The recipient section's rules: suggestions of saved customers and provinces, and the taxpayer lookup's
// decisions (when it runs, what it fills, when the form still holds what it filled).
import { countryLabel } from "../../invoice/countries.ts";
import { customerDisplayName, isForeignCustomer, sortByLastInvoiced, UNNAMED_CUSTOMER_TEXT } from "../../invoice/customers.ts";
import { provinceNames } from "../../invoice/provinces.ts";
import { FOREIGN_TAX_ID, isPlaceholderTaxId, isValidTckn, isValidVkn } from "../../invoice/tax-ids.ts";
import { matchesWordPrefixes } from "../../invoice/turkish.ts";
import type { TaxpayerInfo } from "../../portal/commands.ts";
import type { Customer, InvoiceRecipient, RecipientFields } from "../../records/index.ts";
import type { Suggestion } from "../../form/suggest-input.tsx";

export const TAXPAYER_FILLED_TEXT = "Unvan ve vergi dairesi GİB kaydından dolduruldu";
export const SUGGESTION_LIMIT = 50;

export function customerLabel(customer: Pick<RecipientFields, "title" | "name" | "surname">): string {
  return customerDisplayName(customer) || UNNAMED_CUSTOMER_TEXT;
}

export function customerSuggestions(customers: readonly Customer[]): Suggestion[] {
  return sortByLastInvoiced(customers).map((customer) => ({
    id: customer.id,
    label: customerLabel(customer),
    hint: customer.taxIDOrTRID.trim() === FOREIGN_TAX_ID ? countryLabel(customer.country) : customer.taxIDOrTRID,
  }));
}

export function provinceSuggestions(text: string, recipient: Pick<RecipientFields, "taxIDOrTRID" | "country">): Suggestion[] {
  if (isForeignCustomer(recipient)) return [];
  return provinceNames
    .filter((name) => matchesWordPrefixes(text, name))
    .slice(0, SUGGESTION_LIMIT)
    .map((name) => ({ id: name, label: name }));
}

type Names = Pick<RecipientFields, "title" | "name" | "surname">;

function namesBlank(names: Names): boolean {
  return names.title.trim() === "" && names.name.trim() === "" && names.surname.trim() === "";
}

/** Whether the portal is asked about this tax number at all. */
export function taxpayerLookupWanted(recipient: RecipientFields, hasCredentials: boolean, skip: boolean): boolean {
  const taxId = recipient.taxIDOrTRID.trim();
  if (skip || !hasCredentials || isPlaceholderTaxId(taxId)) return false;
  if (!isValidVkn(taxId) && !isValidTckn(taxId)) return false;
  return namesBlank(recipient);
}

/** What a lookup result writes into a form whose names are still blank; none once the user named the recipient. */
export function taxpayerPatch(recipient: RecipientFields, result: TaxpayerInfo): Partial<InvoiceRecipient> | undefined {
  if (!namesBlank(recipient)) return undefined;
  const hasTitle = result.title.trim() !== "";
  const patch: Partial<InvoiceRecipient> = {
    title: result.title,
    name: hasTitle ? "" : result.name,
    surname: hasTitle ? "" : result.surname,
  };
  if (recipient.taxOffice.trim() === "" && result.taxOffice.trim() !== "") patch.taxOffice = result.taxOffice;
  return patch;
}

/** True while the form still holds the names that the lookup filled in. */
export function taxpayerFilled(recipient: Names, result: TaxpayerInfo | null | undefined): boolean {
  if (!result) return false;
  if (result.title.trim() !== "") return recipient.title === result.title;
  return recipient.name === result.name && recipient.surname === result.surname;
}
