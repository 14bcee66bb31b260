// Every agent tool definition.
import type { WrappedTool } from "../framework";
import { getCompanyDetails, listCompanies, updateCompanyDetails } from "./companies";
import { createInvoice, duplicateInvoice } from "./create-invoice";
import { createCustomer, deleteCustomer, getCustomer, updateCustomer } from "./customers";
import { deleteDraft } from "./delete-draft";
import { downloadInvoice } from "./download-invoice";
import { getExchangeRate } from "./get-exchange-rate";
import { getInvoice } from "./get-invoice";
import { applyGibImport, scanGibImport } from "./import";
import { listCustomers } from "./list-customers";
import { listInvoices } from "./list-invoices";
import { checkGibConnection, closeGibSession, lookupTaxpayer } from "./portal";
import { createService, deleteService, getService, listServices, updateService } from "./services";
import { requestSigningSms, signInvoices } from "./signing";

export const TOOL_DEFINITIONS: readonly WrappedTool[] = [
  listCustomers,
  getExchangeRate,
  listInvoices,
  getInvoice,
  createInvoice,
  duplicateInvoice,
  downloadInvoice,
  requestSigningSms,
  signInvoices,
  deleteDraft,
  getCustomer,
  createCustomer,
  updateCustomer,
  deleteCustomer,
  listServices,
  getService,
  createService,
  updateService,
  deleteService,
  listCompanies,
  getCompanyDetails,
  updateCompanyDetails,
  checkGibConnection,
  lookupTaxpayer,
  closeGibSession,
  scanGibImport,
  applyGibImport,
];

// Titled tools whose definitions are still being written; the list leaves them out until they exist.
export const UNBUILT_TOOLS: ReadonlySet<string> = new Set<string>([]);
