// Every agent tool definition.
import type { WrappedTool } from "../framework";
import { getExchangeRate } from "./get-exchange-rate";
import { listCustomers } from "./list-customers";

export const TOOL_DEFINITIONS: readonly WrappedTool[] = [listCustomers, getExchangeRate];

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
