// What follows every created draft, for the editor and for the agent tools alike: the invoice list reads the
// draft's week again, the list's period shows it, the due date is remembered, and the company's saved services
// and customers learn from the invoice. The company is named by the caller, so a company switch while the draft
// was being created does not move these records to another company.
import { customerDefaultsFromForm, upsertSavedCustomer } from "../invoice/customers.ts";
import { normalizeItemNumbers } from "../invoice/invoice-shapes.ts";
import { extendRangeToDate } from "../invoice/invoice-list.ts";
import type { PdfLanguage } from "../invoice/reference.ts";
import { mergeSavedServices } from "../invoice/services.ts";
import { createWeekCache } from "../portal/week-cache.ts";
import type { Customer, InvoiceDateRange, InvoiceForm, Service } from "../records/index.ts";

export interface CompanyRecords {
  savedItems: Service[];
  savedRecipients: Customer[];
}

export interface PostCreateInput {
  /** The portal user code of the company's account: the key of its week cache and of its queries. */
  userCode: string;
  /** The company is the active one: only then is the invoice list's period widened. */
  isActive: boolean;
  draft: { date: string; uuid: string };
  form: InvoiceForm;
  pdfLanguage: PdfLanguage;
  newId: () => string;
  /** That company's saved services and customers now, and their replacement; something when it was not stored. */
  readRecords: () => CompanyRecords;
  writeRecords: (records: CompanyRecords) => unknown;
}

export interface PostCreateServices {
  invalidateQueries: (queryKey: readonly unknown[]) => unknown;
  setInvoiceDateRange: (update: (range: InvoiceDateRange) => InvoiceDateRange) => void;
  setInvoiceDueDate: (ettn: string, date: string) => void;
  forgetWeek?: (userCode: string, date: string) => void;
  now?: () => Date;
}

export interface PostCreateResult {
  added: boolean;
  customer: Customer | undefined;
  /** The learned records reached local storage; otherwise they live in memory only. */
  stored: boolean;
}

export function runPostCreateSteps(input: PostCreateInput, services: PostCreateServices): PostCreateResult {
  const { userCode, draft, form } = input;
  const forgetWeek = services.forgetWeek ?? ((code: string, date: string) => createWeekCache(code).forget(date));
  forgetWeek(userCode, draft.date);
  void services.invalidateQueries(["invoices", userCode]);
  if (input.isActive) services.setInvoiceDateRange((range) => extendRangeToDate(range, draft.date));
  if (draft.uuid !== "" && form.advancedFields.dueDate !== "") services.setInvoiceDueDate(draft.uuid, form.advancedFields.dueDate);

  const now = services.now?.() ?? new Date();
  const defaults = customerDefaultsFromForm(form, { date: draft.date, pdfLanguage: input.pdfLanguage });
  const records = input.readRecords();
  const savedItems = mergeSavedServices(records.savedItems, normalizeItemNumbers(form.items), input.newId, form.invoiceSettings.currency);
  const upserted = upsertSavedCustomer(records.savedRecipients, form.recipient, defaults, input.newId, now);
  const notStored = input.writeRecords({ savedItems, savedRecipients: upserted.customers });
  return {
    added: upserted.added,
    customer: upserted.added ? upserted.customers.at(-1) : undefined,
    stored: notStored === undefined || notStored === null,
  };
}
