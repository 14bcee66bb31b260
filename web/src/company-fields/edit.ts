// What one edit of a company field stores: the settings screen and the agent tools go through the
// same steps, so a value the other company has, or a lone phone prefix, never lands in the store.
import { findDuplicateTaxId, type CompanyAccount } from "../accounts/accounts";
import { isPhonePrefixOnly } from "../invoice";
import { normalizeCompanyField, type CompanyFieldSpec } from "./fields";

export interface CompanyFieldEdit {
  /** The value the store gets. */
  stored: string;
  /** Another company with this tax number; the stored value then stays the one at focus. */
  duplicate?: CompanyAccount;
}

export function companyFieldChange(
  spec: Pick<CompanyFieldSpec, "kind">,
  typed: string,
  atFocus: string,
  accounts: readonly CompanyAccount[],
  companyId: string,
): CompanyFieldEdit {
  if (spec.kind === "phone" && isPhonePrefixOnly(typed)) return { stored: "" };
  if (spec.kind === "taxID") {
    const duplicate = findDuplicateTaxId(accounts, companyId, typed);
    if (duplicate) return { stored: atFocus, duplicate };
  }
  return { stored: typed };
}

/** The shown value after leaving the field: normalised, and the lone prefix of a phone dropped. */
export function companyFieldLeave(spec: Pick<CompanyFieldSpec, "kind">, shown: string): string {
  return normalizeCompanyField(spec.kind, shown);
}
