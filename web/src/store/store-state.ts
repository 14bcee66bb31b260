// The store's state outside React: the companies, the active id and the edited invoice, changed
// synchronously and persisted after every change, so that React (through a subscription) and code
// outside it (the agent tools, the quit clean-up) see the same data at the same moment.
import { toast } from "@korvane/ui/toaster.tsx";
import { fromPortalDetail } from "../invoice/invoice-shapes.ts";
import { applyCustomerToForm, customerDisplayName, findSavedCustomer } from "../invoice/customers.ts";
import { addDays, formatPortalDate, startOfDay } from "../invoice/dates.ts";
import { periodRange } from "../invoice/invoice-list.ts";
import {
  BLANK_ADVANCED_FIELDS,
  createBlankInvoiceForm,
  createBlankItem,
  defaultItemAdvanced,
  entityDefaultName,
  newEntity,
  newId,
  type Entity,
  type IdSource,
  type InvoiceDateRange,
  type InvoiceForm,
  type InvoiceSource,
} from "../records/index.ts";
import { loadEntities } from "./entities.ts";
import {
  COMPANY_NOT_FOUND_TEXT,
  DELETED_COMPANY_PASSWORD_TEXT,
  PASSWORD_SAVE_FAILED_TEXT,
  STORAGE_WRITE_FAILED_TEXT,
  VAULT_READ_FAILED_TEXT,
  logStoreError,
} from "./errors.ts";
import { secretVault } from "./secret-vault.ts";
import { ACTIVE_ENTITY_KEY, ENTITIES_KEY, browserStorage, readJsonOfShape, writeJson } from "./storage.ts";
import { storageErrorText } from "./room.ts";
import type { SecretVault, StoreApi, StoreStartup, StoreWriteFailure, Updater } from "./types.ts";

export interface StoreStateOptions {
  startup: StoreStartup & { entities?: Entity[]; storageError?: string | null };
  vault?: SecretVault;
  storage?: Storage;
  makeId?: IdSource;
  today?: () => Date;
  /** Shows a warning to the user. */
  warn?: (text: string) => void;
}

export interface StoreState {
  /** The current `StoreApi`; a new object after every change. */
  getApi(): StoreApi;
  subscribe(listener: () => void): () => void;
}

function apply<T>(value: Updater<T>, previous: T): T {
  return typeof value === "function" ? (value as (previous: T) => T)(previous) : value;
}

function withoutPassword(entity: Entity): Entity {
  if (!Object.hasOwn(entity.creds, "password")) return entity;
  const { password: _, ...creds } = entity.creds;
  return { ...entity, creds };
}

function sourceLabel(detail: unknown): string {
  const fields = (typeof detail === "object" && detail !== null ? detail : {}) as Record<string, unknown>;
  for (const value of [fields.belgeNumarasi, fields.aliciUnvan]) if (typeof value === "string" && value !== "") return value;
  return "GİB faturası";
}

export function createStoreState(options: StoreStateOptions): StoreState {
  const vault = options.vault ?? secretVault;
  const storage = options.storage ?? browserStorage();
  const makeId = options.makeId ?? newId;
  const today = options.today ?? (() => new Date());
  const warn = options.warn ?? ((text: string) => void toast.warning(text));

  let entities = options.startup.entities ?? loadEntities(storage, makeId);
  let activeEntityId = readJsonOfShape(storage, ACTIVE_ENTITY_KEY, (value): value is string => typeof value === "string") ?? "";
  let passwordSaved = { ...options.startup.passwordSaved };
  let form: InvoiceForm = createBlankInvoiceForm(makeId);
  let invoiceStarted = false;
  let invoiceFormRevision = 0;
  let invoiceSource: InvoiceSource | null = null;
  let invoiceDateRange: InvoiceDateRange = periodRange("bu-ay", today());
  // Keys whose last write failed: their data lives in memory only until a write succeeds.
  const unsaved = new Set<string>(options.startup.storageError ? [ENTITIES_KEY] : []);
  let entitiesWriteError: unknown = options.startup.storageError ? new Error(options.startup.storageError) : undefined;

  let api: StoreApi | undefined;
  const listeners = new Set<() => void>();
  let stopVault: (() => void) | undefined;

  function changed(): void {
    api = undefined;
    for (const listener of [...listeners]) listener();
  }

  function write(keys: string[]): void {
    for (const key of new Set([...keys, ...unsaved])) {
      try {
        writeJson(storage, key, key === ENTITIES_KEY ? entities : activeEntityId);
        unsaved.delete(key);
        if (key === ENTITIES_KEY) entitiesWriteError = undefined;
      } catch (error) {
        if (!unsaved.has(key)) logStoreError(STORAGE_WRITE_FAILED_TEXT, error);
        unsaved.add(key);
        if (key === ENTITIES_KEY) entitiesWriteError = error;
      }
    }
  }

  function entitiesFailure(): StoreWriteFailure | null {
    return unsaved.has(ENTITIES_KEY) ? { error: entitiesWriteError, entities } : null;
  }

  /** Adopts a new list and active id; the active id is repaired to the first company when it names none. */
  function commit(nextEntities: Entity[], nextActive: string): StoreWriteFailure | null {
    const keys: string[] = [];
    if (nextEntities !== entities) keys.push(ENTITIES_KEY);
    entities = nextEntities;
    const active = entities.some((e) => e.id === nextActive) ? nextActive : (entities[0]?.id ?? "");
    if (active !== activeEntityId) keys.push(ACTIVE_ENTITY_KEY);
    activeEntityId = active;
    if (keys.length > 0) write(keys);
    changed();
    return entitiesFailure();
  }

  function updateEntity(id: string, updater: (entity: Entity) => Entity): StoreWriteFailure | null {
    if (!entities.some((e) => e.id === id)) return null;
    return commit(
      entities.map((e) => (e.id === id ? updater(e) : e)),
      activeEntityId,
    );
  }

  // The list is stored before it is adopted, so that a change that cannot be stored is not made.
  function saveEntity(id: string, updater: (entity: Entity) => Entity): StoreWriteFailure | null {
    if (!entities.some((e) => e.id === id)) return null;
    const next = entities.map((e) => (e.id === id ? updater(e) : e));
    try {
      writeJson(storage, ENTITIES_KEY, next);
    } catch (error) {
      logStoreError(STORAGE_WRITE_FAILED_TEXT, error);
      return { error, entities: next };
    }
    unsaved.delete(ENTITIES_KEY);
    entitiesWriteError = undefined;
    // Adopted as it was written, so that the commit does not write it a second time.
    entities = next;
    return commit(next, activeEntityId);
  }

  function refreshPasswordFlag(id: string): void {
    const saved = vault.hasPassword(id);
    if (passwordSaved[id] === saved) return;
    passwordSaved = { ...passwordSaved, [id]: saved };
    changed();
  }

  function replaceForm(next: InvoiceForm, started: boolean, source: InvoiceSource | null): void {
    form = next;
    invoiceStarted = started;
    invoiceSource = source;
    invoiceFormRevision += 1;
    changed();
  }

  function setFormPart<K extends keyof InvoiceForm>(part: K, value: Updater<InvoiceForm[K]>): void {
    form = { ...form, [part]: apply(value, form[part]) };
    changed();
  }

  function hasCredentialsFor(id: string): boolean {
    const entity = entities.find((e) => e.id === id);
    if (!entity || entity.creds.username.trim() === "") return false;
    return (entity.creds.password ?? "") !== "" || passwordSaved[id] === true;
  }

  async function getCredentials(id: string): Promise<{ username: string; password: string }> {
    if (!entities.some((e) => e.id === id)) throw new Error(COMPANY_NOT_FOUND_TEXT);
    let stored: string | null = null;
    let failure: unknown;
    let failed = false;
    try {
      stored = await vault.getPassword(id);
    } catch (error) {
      failed = true;
      failure = error;
    }
    refreshPasswordFlag(id);
    // Read after the wait: a job queued before a change uses the current user code.
    const entity = entities.find((e) => e.id === id);
    if (!entity) throw new Error(COMPANY_NOT_FOUND_TEXT);
    const plaintext = entity.creds.password ?? "";
    if (failed && plaintext === "") throw new Error(logStoreError(VAULT_READ_FAILED_TEXT, failure), { cause: failure });
    return { username: entity.creds.username, password: stored ?? plaintext };
  }

  async function setCredentials(id: string, changes: { username?: string; password?: string }): Promise<void> {
    const { username, password } = changes;
    if (username !== undefined) {
      updateEntity(id, (entity) => {
        const next: Entity = { ...entity, creds: { ...entity.creds, username } };
        if (username.trim() !== entity.creds.username.trim()) delete next.gibIdentity;
        return next;
      });
    }
    if (password === undefined) return;
    try {
      await vault.setPassword(id, password);
    } catch (error) {
      refreshPasswordFlag(id);
      throw new Error(logStoreError(PASSWORD_SAVE_FAILED_TEXT, error), { cause: error });
    }
    refreshPasswordFlag(id);
    updateEntity(id, withoutPassword);
  }

  function buildApi(): StoreApi {
    const activeEntity = entities.find((e) => e.id === activeEntityId) ?? entities[0]!;
    const activeId = activeEntity.id;
    return {
      entities,
      activeEntityId,
      activeEntity,
      setActiveEntityId: (value) => void commit(entities, apply(value, activeEntityId)),
      createEntity() {
        const entity = newEntity(entities.length, makeId);
        commit([...entities, entity], entity.id);
      },
      renameEntity(id, name) {
        const index = entities.findIndex((e) => e.id === id);
        if (index < 0) return;
        const trimmed = name.trim();
        updateEntity(id, (entity) => ({ ...entity, name: trimmed === "" ? entityDefaultName(index) : trimmed }));
      },
      deleteEntity(id) {
        if (entities.length <= 1 || !entities.some((e) => e.id === id)) return;
        vault.deletePassword(id).catch((error: unknown) => warn(logStoreError(DELETED_COMPANY_PASSWORD_TEXT, error)));
        const remaining = entities.filter((e) => e.id !== id);
        commit(remaining, activeEntityId === id ? remaining[0]!.id : activeEntityId);
      },
      flushCredentials: () => vault.flush(),

      creds: { username: activeEntity.creds.username, hasPassword: vault.isPasswordStored(activeId) },
      hasCredentials: hasCredentialsFor(activeId),
      hasCredentialsFor,
      getCredentials,
      setCredentials,
      deleteCredentials: (id) => setCredentials(id, { username: "", password: "" }),

      companyInfo: activeEntity.companyInfo,
      setCompanyInfo: (value) => void updateEntity(activeId, (e) => ({ ...e, companyInfo: apply(value, e.companyInfo) })),
      savedRecipients: activeEntity.savedRecipients,
      setSavedRecipients: (value) =>
        void updateEntity(activeId, (e) => ({ ...e, savedRecipients: apply(value, e.savedRecipients) })),
      savedItems: activeEntity.savedItems,
      setSavedItems: (value) => void updateEntity(activeId, (e) => ({ ...e, savedItems: apply(value, e.savedItems) })),

      recipient: form.recipient,
      setRecipient: (value) => setFormPart("recipient", value),
      invoiceSettings: form.invoiceSettings,
      setInvoiceSettings: (value) => setFormPart("invoiceSettings", value),
      items: form.items,
      setItems: (value) => setFormPart("items", value),
      note: form.note,
      setNote: (value) => setFormPart("note", value),
      advancedFields: form.advancedFields,
      setAdvancedFields: (value) => setFormPart("advancedFields", value),
      invoiceDateRange,
      setInvoiceDateRange(value) {
        invoiceDateRange = apply(value, invoiceDateRange);
        changed();
      },
      invoiceStarted,
      invoiceFormRevision,
      invoiceSource,
      restoreInvoiceDraft: (draft, source) => replaceForm(draft, true, source),
      resetInvoiceForm() {
        const blank = createBlankInvoiceForm(makeId);
        replaceForm(blank, false, null);
        return blank;
      },
      startBlankInvoice: () => replaceForm(createBlankInvoiceForm(makeId), true, null),
      startInvoiceFor: (customer) =>
        replaceForm(applyCustomerToForm(createBlankInvoiceForm(makeId), customer, today()), true, null),
      loadFromGIBInvoice(detail) {
        const invoice = fromPortalDetail(detail);
        const saved = findSavedCustomer(
          activeEntity.savedRecipients,
          invoice.recipient.taxIDOrTRID,
          customerDisplayName(invoice.recipient),
          invoice.recipient.country,
        );
        const dueDays = saved?.dueDays;
        const advancedFields =
          dueDays === undefined
            ? { ...BLANK_ADVANCED_FIELDS }
            : { ...BLANK_ADVANCED_FIELDS, dueDate: formatPortalDate(addDays(startOfDay(today()), dueDays)), dueDays };
        const items =
          invoice.items.length > 0 ? invoice.items.map((item) => ({ ...item, id: makeId() })) : [createBlankItem(makeId)];
        replaceForm(
          {
            recipient: { ...invoice.recipient, id: makeId() },
            invoiceSettings: { ...invoice.settings },
            items,
            note: invoice.note,
            advancedFields,
          },
          true,
          { kind: "invoice", label: sourceLabel(detail) },
        );
      },
      markImportOffered: (id) =>
        void updateEntity(id, (e) => {
          const { savedRecipients, savedItems, ...head } = e;
          return { ...head, importOffered: true, savedRecipients, savedItems };
        }),
      newId: makeId,
      updateEntity,
      saveEntity,
      defaultItemAdvanced,

      storageError: unsaved.has(ENTITIES_KEY)
        ? storageErrorText(entitiesWriteError, entities)
        : unsaved.size > 0
          ? STORAGE_WRITE_FAILED_TEXT
          : null,
    };
  }

  // The first active id is stored too, also when it had to be repaired.
  activeEntityId = entities.some((e) => e.id === activeEntityId) ? activeEntityId : (entities[0]?.id ?? "");
  write([ACTIVE_ENTITY_KEY]);

  return {
    getApi: () => (api ??= buildApi()),
    subscribe(listener) {
      listeners.add(listener);
      // Flags of saved passwords follow every load and write of the vault while anyone is listening.
      stopVault ??= vault.subscribe(() => {
        passwordSaved = Object.fromEntries(entities.map(({ id }) => [id, vault.hasPassword(id)]));
        changed();
      });
      return () => {
        listeners.delete(listener);
        if (listeners.size === 0) {
          stopVault?.();
          stopVault = undefined;
        }
      };
    },
  };
}
