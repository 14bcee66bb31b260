// Rules that keep companies apart and compare a company with the identity the portal reports for
// its account. Pure functions over the store's records.
import type { CompanyInfo, Entity, GibIdentity } from "../records";

export interface CompanyAccount {
  id: string;
  name: string;
  taxID: string;
  username: string;
}

export const DUPLICATE_USERNAME_WARNING =
  "Bu kullanıcı kodu başka bir şirkette de kayıtlı. Birini sil ya da kullanıcı kodunu düzelt.";

export const taxDigits = (value: string): string => value.replace(/[^0-9]/g, "");

export const taxKindLabel = (value: string): "TCKN" | "VKN" => (taxDigits(value).length === 11 ? "TCKN" : "VKN");

export function companyAccounts(entities: readonly Pick<Entity, "id" | "name" | "creds" | "companyInfo">[]): CompanyAccount[] {
  return entities.map((e) => ({ id: e.id, name: e.name, taxID: e.companyInfo.taxID, username: e.creds.username }));
}

export function findDuplicateTaxId(
  accounts: readonly CompanyAccount[],
  ownId: string,
  taxID: string,
): CompanyAccount | undefined {
  const digits = taxDigits(taxID);
  if (digits === "") return undefined;
  return accounts.find((a) => a.id !== ownId && taxDigits(a.taxID) === digits);
}

export function findDuplicateUsername(
  accounts: readonly CompanyAccount[],
  ownId: string,
  username: string,
): CompanyAccount | undefined {
  const code = username.trim();
  if (code === "") return undefined;
  return accounts.find((a) => a.id !== ownId && a.username.trim() === code);
}

export function duplicateTaxIdText(taxID: string, other: CompanyAccount): string {
  return `Bu ${taxKindLabel(taxID)} zaten ${other.name} için kayıtlı.`;
}

export function duplicateUsernameText(other: CompanyAccount): string {
  return `Bu kullanıcı kodu zaten ${other.name} için kayıtlı.`;
}

export function duplicateTaxIdWarning(taxID: string): string {
  const kind = taxKindLabel(taxID);
  return `Bu ${kind} başka bir şirkette de kayıtlı. Birini sil ya da ${kind}’yi düzelt.`;
}

/** An id wins over a tax number; a tax number that two companies share is "ambiguous". */
export function resolveCompany(accounts: readonly CompanyAccount[], reference: string): CompanyAccount | "ambiguous" | null {
  const byId = accounts.find((a) => a.id === reference);
  if (byId) return byId;
  const digits = taxDigits(reference);
  if (digits === "") return null;
  const matches = accounts.filter((a) => taxDigits(a.taxID) === digits);
  if (matches.length > 1) return "ambiguous";
  return matches[0] ?? null;
}

export function identityMismatchWarning(details: Pick<CompanyInfo, "taxID">, identity: GibIdentity | null | undefined): string | null {
  if (!identity || identity.taxID === "") return null;
  const own = taxDigits(details.taxID);
  if (own === "" || own === taxDigits(identity.taxID)) return null;
  const account = `${taxKindLabel(identity.taxID)} ${identity.taxID}`;
  const who = identity.name !== "" ? `${identity.name} (${account})` : account;
  return (
    `GİB hesabı ${who} adına. Firma bilgilerindeki ${taxKindLabel(details.taxID)} farklı, ` +
    "bu yüzden PDF’te e-Arşiv faturasındakinden başka bir satıcı görünür."
  );
}

export function fillFromGibIdentity(details: CompanyInfo, identity: GibIdentity): CompanyInfo {
  return {
    ...details,
    taxID: identity.taxID,
    name: details.name.trim() !== "" ? details.name : identity.name,
    taxOffice: details.taxOffice.trim() !== "" ? details.taxOffice : identity.taxOffice,
  };
}
