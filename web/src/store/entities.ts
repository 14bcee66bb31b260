// The company list as stored in local storage, normalised on the way in; a list that is missing or
// empty is built from the keys of the one-company era (a fresh installation gets one blank company).
import { fillServiceCurrency } from "../invoice/services.ts";
import { normalizeCustomerCountry } from "../invoice/customers.ts";
import {
  BLANK_COMPANY_INFO,
  entityDefaultName,
  newEntity,
  newId,
  type CompanyInfo,
  type Customer,
  type Entity,
  type GibCredentials,
  type GibIdentity,
  type IdSource,
  type Service,
} from "../records/index.ts";
import {
  ENTITIES_KEY,
  LEGACY_COMPANY_INFO_KEY,
  LEGACY_CREDS_KEY,
  LEGACY_ITEMS_KEY,
  LEGACY_RECIPIENTS_KEY,
  browserStorage,
  isRecord,
  keepBackup,
  readJson,
} from "./storage.ts";

/** `username` defaults to empty; `password` is kept only when the stored creds have one. */
export function normalizeGibCredentials(value: unknown): GibCredentials {
  const stored = isRecord(value) ? value : {};
  const creds: GibCredentials = { username: typeof stored.username === "string" ? stored.username : "" };
  if (typeof stored.password === "string") creds.password = stored.password;
  return creds;
}

function records(value: unknown): Record<string, unknown>[] {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

function companyParts(
  info: unknown,
  recipients: unknown,
  items: unknown,
): Pick<Entity, "companyInfo" | "savedRecipients" | "savedItems"> {
  const savedRecipients = (records(recipients) as unknown as Customer[]).map(normalizeCustomerCountry);
  return {
    companyInfo: isRecord(info) ? (info as unknown as CompanyInfo) : { ...BLANK_COMPANY_INFO },
    savedRecipients,
    savedItems: fillServiceCurrency(records(items) as unknown as Service[], savedRecipients),
  };
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

function storedEntity(item: Record<string, unknown>, index: number, makeId: IdSource): Entity {
  const { companyInfo, savedRecipients, savedItems } = companyParts(item.companyInfo, item.savedRecipients, item.savedItems);
  return {
    id: nonEmptyText(item.id) ?? makeId(),
    name: nonEmptyText(item.name) ?? entityDefaultName(index),
    creds: normalizeGibCredentials(item.creds),
    companyInfo,
    ...(item.importOffered ? { importOffered: true as const } : {}),
    ...(isRecord(item.gibIdentity) ? { gibIdentity: item.gibIdentity as unknown as GibIdentity } : {}),
    savedRecipients,
    savedItems,
  };
}

function legacyEntity(storage: Storage, makeId: IdSource): Entity {
  const parts = companyParts(
    readJson(storage, LEGACY_COMPANY_INFO_KEY),
    readJson(storage, LEGACY_RECIPIENTS_KEY),
    readJson(storage, LEGACY_ITEMS_KEY),
  );
  return { ...newEntity(0, makeId), creds: normalizeGibCredentials(readJson(storage, LEGACY_CREDS_KEY)), ...parts };
}

export function loadEntities(storage: Storage = browserStorage(), makeId: IdSource = newId): Entity[] {
  const stored = readJson(storage, ENTITIES_KEY);
  if (Array.isArray(stored) && stored.length > 0) {
    const companies = stored.filter(isRecord);
    // Elements that are not companies are dropped from the list; the text that held them is kept.
    if (companies.length < stored.length) keepBackup(storage, ENTITIES_KEY, storage.getItem(ENTITIES_KEY) ?? "");
    if (companies.length > 0) return companies.map((item, index) => storedEntity(item, index, makeId));
  }
  return [legacyEntity(storage, makeId)];
}
