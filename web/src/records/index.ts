// The shared records of the web user interface and their blank values. Members are the JSON member
// names under which the store writes them; absent optional members are left out rather than null.

/** The languages and the designs an own PDF comes in; the offered lists live with the invoice rules. */
export type PdfLanguage = "tr" | "en" | "both";
export type PdfStyle = "classic" | "minimal";

export interface GibCredentials {
  /** The portal user code; empty when none. */
  username: string;
  /** Only in data of earlier versions or after a failed move into the vault. */
  password?: string;
}

export interface GibIdentity {
  name: string;
  taxID: string;
  taxOffice: string;
}

export interface CompanyInfo {
  name: string;
  address: string;
  taxID: string;
  taxOffice: string;
  phone: string;
  email: string;
  bankName: string;
  accountHolder: string;
  iban: string;
  swiftCode: string;
  bankAddress: string;
  /** An image as a data URL. */
  logo?: string;
  pdfStyle?: PdfStyle;
}

/** The recipient texts shared by saved customers and invoice forms. */
export interface RecipientFields {
  taxIDOrTRID: string;
  taxOffice: string;
  title: string;
  name: string;
  surname: string;
  fullAddress: string;
  country: string;
  city: string;
  district: string;
}

export interface Customer extends RecipientFields {
  id: string;
  currency?: string;
  dueDays?: number;
  invoiceType?: string;
  istisnaCode?: string;
  pdfLanguage?: PdfLanguage;
  VATRate?: number;
  /** ISO 8601 time of the last invoice written to this customer. */
  lastInvoicedAt?: string;
}

export interface Service {
  id: string;
  name: string;
  quantity: number;
  unitPrice: number;
  VATRate: number;
  unitType: string;
  discountRate: number;
  discountAmount: number;
  discountReason: string;
  gtip: string;
  currency?: string;
}

export interface Entity {
  id: string;
  name: string;
  creds: GibCredentials;
  companyInfo: CompanyInfo;
  importOffered?: true;
  gibIdentity?: GibIdentity;
  savedRecipients: Customer[];
  savedItems: Service[];
}

export interface InvoiceRecipient extends RecipientFields {
  id: string;
  pdfLanguage?: PdfLanguage;
}

export interface InvoiceSettings {
  currency: string;
  /** Empty for TRY. */
  currencyRate: string;
  invoiceType: string;
  istisnaCode?: string;
}

/** Set on a line that was filled from a saved service. */
export interface PickedFrom {
  id: string;
  /** The service's price was converted into the invoice currency. */
  converted: boolean;
  currency?: string;
}

export interface InvoiceItem extends Omit<Service, "currency"> {
  pickedFrom?: PickedFrom;
}

export interface AdvancedFields {
  dueDate: string;
  /** DD/MM/YYYY */
  manualDate: string;
  /** HH:MM:SS */
  manualTime: string;
  irsaliyeNumarasi: string;
  irsaliyeTarihi: string;
  paymentTotal: string;
  dueDays?: number;
  /** The user typed the rate. */
  currencyRateManual?: boolean;
}

export interface InvoiceForm {
  recipient: InvoiceRecipient;
  invoiceSettings: InvoiceSettings;
  items: InvoiceItem[];
  note: string;
  advancedFields: AdvancedFields;
}

export interface InvoiceSource {
  kind: "invoice";
  label: string;
}

/** The period of the invoice list, both ends DD/MM/YYYY. */
export interface InvoiceDateRange {
  start: string;
  end: string;
}

/** A source of new record ids; the application passes `newId`, tests pass their own. */
export type IdSource = () => string;

export function newId(): string {
  return crypto.randomUUID();
}

export const BLANK_COMPANY_INFO: Readonly<CompanyInfo> = Object.freeze({
  name: "",
  address: "",
  taxID: "",
  taxOffice: "",
  phone: "",
  email: "",
  bankName: "",
  accountHolder: "",
  iban: "",
  swiftCode: "",
  bankAddress: "",
});

export const defaultItemAdvanced = Object.freeze({
  unitType: "C62",
  discountRate: 0,
  discountAmount: 0,
  discountReason: "",
  gtip: "",
});

export const DEFAULT_INVOICE_SETTINGS: Readonly<InvoiceSettings> = Object.freeze({
  currency: "TRY",
  currencyRate: "",
  invoiceType: "SATIS",
});

export const BLANK_ADVANCED_FIELDS: Readonly<AdvancedFields> = Object.freeze({
  dueDate: "",
  manualDate: "",
  manualTime: "",
  irsaliyeNumarasi: "",
  irsaliyeTarihi: "",
  paymentTotal: "",
});

export const BLANK_RECIPIENT: Readonly<InvoiceRecipient> = Object.freeze({
  id: "",
  taxIDOrTRID: "",
  taxOffice: "",
  title: "",
  name: "",
  surname: "",
  fullAddress: "",
  country: "",
  city: "",
  district: "",
});

export function createBlankItem(makeId: IdSource): InvoiceItem {
  return { id: makeId(), name: "", quantity: 1, unitPrice: 0, VATRate: 20, ...defaultItemAdvanced };
}

export function createBlankInvoiceForm(makeId: IdSource): InvoiceForm {
  return {
    advancedFields: { ...BLANK_ADVANCED_FIELDS },
    invoiceSettings: { ...DEFAULT_INVOICE_SETTINGS },
    items: [createBlankItem(makeId)],
    note: "",
    recipient: { ...BLANK_RECIPIENT, id: makeId() },
  };
}

export function entityDefaultName(index: number): string {
  return index === 0 ? "Ana şirket" : `Şirket ${index + 1}`;
}

export function newEntity(index: number, makeId: IdSource): Entity {
  return {
    id: makeId(),
    name: entityDefaultName(index),
    creds: { username: "" },
    companyInfo: { ...BLANK_COMPANY_INFO },
    savedRecipients: [],
    savedItems: [],
  };
}
