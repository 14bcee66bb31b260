// The company list as stored in local storage, normalised on the way in; a list that is missing or
// empty is built from the keys of the one-company era (a fresh installation gets one blank company).
import { fillServiceCurrency } from "../invoice/services.ts";
import { normalizeCustomerCountry } from "../invoice/customers.ts";
import {
  BLANK_COMPANY_INFO,
  entityDefaultName,
  newEntity,
  newId,
  type Entity,
  type GibCredentials,
  type GibIdentity,
  type IdSource,
} from "../records/index.ts";
import {
  ENTITIES_KEY,
  LEGACY_COMPANY_INFO_KEY,
  LEGACY_CREDS_KEY,
  LEGACY_ITEMS_KEY,
  LEGACY_RECIPIENTS_KEY,
  browserStorage,
  isRecord,
  keepAside,
  readJson,
} from "./storage.ts";
import { normalizeStoredCompanyInfo, normalizeStoredCustomer, normalizeStoredService } from "./normalize.ts";

/** `username` defaults to empty; `password` is kept only when the stored creds have one. */
export function normalizeGibCredentials(value: unknown): GibCredentials {
  const stored = isRecord(value) ? value : {};
  const creds: GibCredentials = { username: typeof stored.username === "string" ? stored.username : "" };
  if (typeof stored.password === "string") creds.password = stored.password;
  return creds;
}

// Set while a load passes over stored values that it cannot read as records, so that the text that
// held them is kept before the normalised list is written over it.
interface LoadNotes {
  dropped: boolean;
}

function records(value: unknown, notes: LoadNotes): Record<string, unknown>[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) {
    notes.dropped = true;
    return [];
  }
  const kept = value.filter(isRecord);
  if (kept.length < value.length) notes.dropped = true;
  return kept;
}

function companyParts(
  info: unknown,
  recipients: unknown,
  items: unknown,
  makeId: IdSource,
  notes: LoadNotes,
): Pick<Entity, "companyInfo" | "savedRecipients" | "savedItems"> {
  if (info !== undefined && info !== null && !isRecord(info)) notes.dropped = true;
  const savedRecipients = records(recipients, notes).map((customer) =>
    normalizeCustomerCountry(normalizeStoredCustomer(customer, makeId)),
  );
  const services = records(items, notes).map((service) => normalizeStoredService(service, makeId));
  return {
    companyInfo: isRecord(info) ? normalizeStoredCompanyInfo(info) : { ...BLANK_COMPANY_INFO },
    savedRecipients,
    savedItems: fillServiceCurrency(services, savedRecipients),
  };
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

function storedEntity(item: Record<string, unknown>, index: number, makeId: IdSource, notes: LoadNotes): Entity {
  const { companyInfo, savedRecipients, savedItems } = companyParts(
    item.companyInfo,
    item.savedRecipients,
    item.savedItems,
    makeId,
    notes,
  );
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
  // The keys of earlier versions are never written, so nothing of them needs keeping aside.
  const parts = companyParts(
    readJson(storage, LEGACY_COMPANY_INFO_KEY),
    readJson(storage, LEGACY_RECIPIENTS_KEY),
    readJson(storage, LEGACY_ITEMS_KEY),
    makeId,
    { dropped: false },
  );
  return { ...newEntity(0, makeId), creds: normalizeGibCredentials(readJson(storage, LEGACY_CREDS_KEY)), ...parts };
}

export function loadEntities(storage: Storage = browserStorage(), makeId: IdSource = newId): Entity[] {
  const stored = readJson(storage, ENTITIES_KEY);
  const notes: LoadNotes = { dropped: false };
  let entities: Entity[] = [];
  if (Array.isArray(stored)) {
    const companies = records(stored, notes);
    entities = companies.map((item, index) => storedEntity(item, index, makeId, notes));
  } else if (stored !== undefined && stored !== null) {
    notes.dropped = true;
  }
  // Whatever was passed over stays under a backup key; the hydration writes the list back next.
  if (notes.dropped) keepAside(storage, ENTITIES_KEY);
  return entities.length > 0 ? entities : [legacyEntity(storage, makeId)];
}
