// Every agent tool definition.
import type { WrappedTool } from "../framework";
import { getCompanyDetails, listCompanies, updateCompanyDetails } from "./companies";
import { createCustomer, deleteCustomer, getCustomer, updateCustomer } from "./customers";
import { getExchangeRate } from "./get-exchange-rate";
import { applyGibImport, scanGibImport } from "./import";
import { listCustomers } from "./list-customers";
import { checkGibConnection, closeGibSession, lookupTaxpayer } from "./portal";
import { createService, deleteService, getService, listServices, updateService } from "./services";

export const TOOL_DEFINITIONS: readonly WrappedTool[] = [
  listCustomers,
  getExchangeRate,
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
export const UNBUILT_TOOLS: ReadonlySet<string> = new Set([
  "list_invoices",
  "get_invoice",
  "create_invoice",
  "duplicate_invoice",
  "download_invoice",
  "request_signing_sms",
  "sign_invoices",
  "delete_draft",
]);
