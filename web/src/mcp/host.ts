// What the application hands the MCP bridge: its store hook, its router and the pieces of the
// screens (document downloads, post-create steps, import runs) that tool calls reach.
import type { McpContextDeps, McpStoreAccess } from "./context";

export type McpBridgeHostParts = Pick<
  McpContextDeps,
  "imports" | "getInvoiceDueDate" | "downloadOwnPDF" | "downloadEarsivDocument" | "runPostCreateSteps" | "navigate"
>;

export interface McpBridgeHost extends Partial<McpBridgeHostParts> {
  /** The store hook of the application; the bridge renders inside the store provider. */
  useStore(): McpStoreAccess;
}

let host: McpBridgeHost | undefined;

export function setMcpBridgeHost(next: McpBridgeHost): void {
  host = next;
}

export function getMcpBridgeHost(): McpBridgeHost | undefined {
  return host;
}
