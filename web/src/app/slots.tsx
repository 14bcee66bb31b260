// Where modules built beside the frame plug into it. Each export keeps its name and shape when the
// module that owns it replaces the stand-in here:
// - McpBridge, startMcpSync: the MCP module (tool calls; settings mirror, routes, activity feed).
// - ImportFromGIBProvider, useImportFromGIB, importRuns: the import of customers and services.
import { listen } from "@korvane/framework";
import type { ReactNode } from "react";
import { navigationOnlySync, type McpStartupSync } from "./native-sync";

/** Runs agent tool calls while MCP is on; nothing until the MCP module is wired in. */
export function McpBridge(): ReactNode {
  return null;
}

export const startMcpSync: McpStartupSync = navigationOnlySync((handler) =>
  listen<unknown>("app:navigate", (event) => handler(event.payload)),
);

export function ImportFromGIBProvider({ children }: { children?: ReactNode }) {
  return children;
}

export interface ImportFromGIB {
  /** Opens the import dialog; absent while the import is not part of the build. */
  openImportDialog?: () => void;
}

export function useImportFromGIB(): ImportFromGIB {
  return {};
}

/** The running import scans, stopped before the program quits. */
export const importRuns = { cancel(): void {} };
