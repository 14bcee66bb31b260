// Loaded on demand when MCP is switched on: the tool definitions, the schema library and the
// wiring of the tool context. Nothing of it is in the start-up bundle.
import type { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { GibRunner, invoiceDetailQuery, invoiceHtmlQuery } from "../portal/runner";
import { portalClient } from "../portal/framework-client";
import { importRuns } from "../import-run/registry";
import { downloadEarsivDocument, downloadOwnPDF } from "../invoice-files/documents";
import { getTcmbRates } from "../rates/tcmb";
import { runPostCreateSteps } from "../post-create";
import { getInvoiceDueDate, setInvoiceDueDate } from "../store";
import { createMcpToolContext, type McpContextDeps, type McpContextInput, type McpNotices, type McpStoreAccess } from "./context";
import type { McpToolContext } from "./context-types";
import type { McpBridgeHostParts } from "./host";

export { mcpToolList, runMcpTool } from "./mcp-tools";


export interface RuntimeParts extends Partial<McpBridgeHostParts> {
  queryClient: QueryClient;
  liveStore(): McpStoreAccess;
}

export function buildToolContext(parts: RuntimeParts, input: McpContextInput): McpToolContext {
  const deps: McpContextDeps = {
    runner: GibRunner,
    client: portalClient,
    getTcmbRates,
    invoiceDetailQuery,
    invoiceHtmlQuery,
    notices: toast as unknown as McpNotices,
    imports: importRuns,
    getInvoiceDueDate: (ettn) => getInvoiceDueDate(ettn),
    setInvoiceDueDate: (ettn, date) => setInvoiceDueDate(ettn, date),
    downloadOwnPDF,
    downloadEarsivDocument,
    runPostCreateSteps,
    navigate: parts.navigate ?? (() => {}),
    queryClient: parts.queryClient,
    liveStore: parts.liveStore,
  };
  return createMcpToolContext(deps, input);
}
