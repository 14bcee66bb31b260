// The public shape of the store: what every screen, the frame, the portal runner and the agent tools
// build against. The records themselves live in ../records.
import type {
  AdvancedFields,
  CompanyInfo,
  Customer,
  defaultItemAdvanced,
  Entity,
  InvoiceDateRange,
  InvoiceForm,
  InvoiceItem,
  InvoiceRecipient,
  InvoiceSettings,
  InvoiceSource,
  Service,
} from "../records/index.ts";

/** A new value, or a function of the old one. */
export type Updater<T> = T | ((previous: T) => T);

/** What the start-up hydration hands to the store. */
export interface StoreStartup {
  migrationWarning: string | null;
  /** Company id to: the vault holds a password for it. */
  passwordSaved: Record<string, boolean>;
}

/** One portal session as the session manager stored it right after a login. */
export interface VaultSession {
  baseUrl: string;
  cookies: string[];
  token: string;
}

/** The one JSON text the native vault keeps in the keyring. */
export interface VaultDocument {
  v: 1;
  /** Company id to portal password (never empty). */
  gibPasswords: Record<string, string>;
  /** Portal user code to session; present only while a session is stored. */
  gibSessions?: Record<string, VaultSession>;
}

export interface SecretVaultBackend {
  /** The stored text, or null when no vault item exists yet. */
  read(): Promise<string | null>;
  write(text: string): Promise<void>;
}

export interface VaultMigration {
  data: VaultDocument;
  /** Run after the first write of the migrated document. */
  cleanup(): Promise<void>;
}

export interface SecretVaultOptions {
  backend: SecretVaultBackend;
  migrate(): Promise<VaultMigration>;
  saveDelayMs?: number;
}

export interface SecretVault {
  /** Reads the document once; a failed load is tried again by the next call. */
  load(): Promise<void>;
  /** A non-empty password is in memory for the company; false before the load. */
  hasPassword(id: string): boolean;
  /** The password in memory is also the one the keyring holds (the last write carrying it succeeded). */
  isPasswordStored(id: string): boolean;
  getPassword(id: string): Promise<string | null>;
  /** Sets it in memory (empty removes it); resolves when the delayed write is done. */
  setPassword(id: string, password: string): Promise<void>;
  savePasswords(passwords: Record<string, string>): Promise<void>;
  deletePassword(id: string): Promise<void>;
  getSessions(): Promise<Record<string, VaultSession>>;
  /** Null or an invalid session removes the entry. Writes at once. */
  saveSession(userCode: string, session: VaultSession | null): Promise<void>;
  /** Runs a scheduled write at once, writes a document the keyring does not hold yet, else waits; never fails. */
  flush(): Promise<void>;
  /** Called after every write attempt and after the load, so that "saved" flags can be read again. */
  subscribe(listener: () => void): () => void;
}

export interface PlaintextMigrationResult {
  migrated: number;
  failed: number;
  error?: unknown;
}

export interface KeychainAccess {
  get(key: string): Promise<string | null>;
  delete(key: string): Promise<void>;
}

export interface PortalLogin {
  username: string;
  password: string;
}

export interface CredentialChanges {
  username?: string;
  password?: string;
}

export interface StoreApi {
  /** Never empty. */
  entities: Entity[];
  activeEntityId: string;
  /** The company with `activeEntityId`, else the first company. */
  activeEntity: Entity;
  setActiveEntityId(value: Updater<string>): void;
  createEntity(): void;
  renameEntity(id: string, name: string): void;
  deleteEntity(id: string): void;
  flushCredentials(): Promise<void>;

  /** `hasPassword`: the keyring holds a password for the active company. */
  creds: { username: string; hasPassword: boolean };
  hasCredentials: boolean;
  hasCredentialsFor(id: string): boolean;
  getCredentials(id: string): Promise<PortalLogin>;
  setCredentials(id: string, changes: CredentialChanges): Promise<void>;
  deleteCredentials(id: string): Promise<void>;

  companyInfo: CompanyInfo;
  setCompanyInfo(value: Updater<CompanyInfo>): void;
  savedRecipients: Customer[];
  setSavedRecipients(value: Updater<Customer[]>): void;
  savedItems: Service[];
  setSavedItems(value: Updater<Service[]>): void;

  recipient: InvoiceRecipient;
  setRecipient(value: Updater<InvoiceRecipient>): void;
  invoiceSettings: InvoiceSettings;
  setInvoiceSettings(value: Updater<InvoiceSettings>): void;
  items: InvoiceItem[];
  setItems(value: Updater<InvoiceItem[]>): void;
  note: string;
  setNote(value: Updater<string>): void;
  advancedFields: AdvancedFields;
  setAdvancedFields(value: Updater<AdvancedFields>): void;
  invoiceDateRange: InvoiceDateRange;
  setInvoiceDateRange(value: Updater<InvoiceDateRange>): void;
  invoiceStarted: boolean;
  invoiceFormRevision: number;
  invoiceSource: InvoiceSource | null;
  restoreInvoiceDraft(form: InvoiceForm, source: InvoiceSource | null): void;
  resetInvoiceForm(): InvoiceForm;
  startBlankInvoice(): void;
  startInvoiceFor(customer: Customer): void;
  /** Fills the form from an invoice detail of the portal. */
  loadFromGIBInvoice(detail: unknown): void;
  markImportOffered(id: string): void;
  newId(): string;
  /**
   * Replaces that company; null when the list was stored, else the failure, and the change is kept in
   * memory only (see `storageError`).
   */
  updateEntity(id: string, updater: (entity: Entity) => Entity): StoreWriteFailure | null;
  /** As `updateEntity`, but a change that cannot be stored is not made at all. */
  saveEntity(id: string, updater: (entity: Entity) => Entity): StoreWriteFailure | null;
  defaultItemAdvanced: typeof defaultItemAdvanced;

  /**
   * Set while the company list or the active id could not be written to local storage: the data is
   * kept in memory only and written again with the next change. Null once a write succeeds.
   */
  storageError: string | null;
}

/** A company list that local storage refused, and why. */
export interface StoreWriteFailure {
  error: unknown;
  entities: Entity[];
}
