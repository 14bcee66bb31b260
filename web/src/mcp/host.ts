// What the application hands the MCP bridge: its router.
import type { McpContextDeps } from "./context";

export type McpBridgeHostParts = Pick<
  McpContextDeps,
  "navigate"
>;

export type McpBridgeHost = Partial<McpBridgeHostParts>;

let host: McpBridgeHost | undefined;

export function setMcpBridgeHost(next: McpBridgeHost): void {
  host = next;
}

export function getMcpBridgeHost(): McpBridgeHost | undefined {
  return host;
}
