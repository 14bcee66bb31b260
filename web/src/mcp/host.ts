// What the application hands the MCP bridge: its router and the pieces of the screens (post-create
// steps, import runs) that tool calls reach.
import type { McpContextDeps } from "./context";

export type McpBridgeHostParts = Pick<
  McpContextDeps,
  "imports" | "runPostCreateSteps" | "navigate"
>;

export type McpBridgeHost = Partial<McpBridgeHostParts>;

let host: McpBridgeHost | undefined;

export function setMcpBridgeHost(next: McpBridgeHost): void {
  host = next;
}

export function getMcpBridgeHost(): McpBridgeHost | undefined {
  return host;
}
