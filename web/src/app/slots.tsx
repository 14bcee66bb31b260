// Where the MCP module plugs into the frame. Each export keeps its name and shape when the MCP
// module's own replaces the stand-in here: McpBridge (tool calls) and startMcpSync (settings
// mirror, the routes the native side opens, the activity feed of the menu-bar menu).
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
