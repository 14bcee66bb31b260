// Every agent tool definition.
import type { WrappedTool } from "../framework";
import { createInvoice, duplicateInvoice } from "./create-invoice";
import { deleteDraft } from "./delete-draft";
import { downloadInvoice } from "./download-invoice";
import { getExchangeRate } from "./get-exchange-rate";
import { getInvoice } from "./get-invoice";
import { listCustomers } from "./list-customers";
import { listInvoices } from "./list-invoices";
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
];

// Titled tools whose definitions are still being written; the list leaves them out until they exist.
export const UNBUILT_TOOLS: ReadonlySet<string> = new Set([
  "get_customer",
  "create_customer",
  "update_customer",
  "delete_customer",
  "list_services",
  "get_service",
  "create_service",
  "update_service",
  "delete_service",
  "list_companies",
  "get_company_details",
  "update_company_details",
  "check_gib_connection",
  "lookup_taxpayer",
  "close_gib_session",
  "scan_gib_import",
  "apply_gib_import",
]);
