// One thin wrapper per native MCP command and event.
import { invoke, listen, type UnlistenFn } from "@korvane/framework";

export interface McpSettings {
  allowActions: boolean;
  enabled: boolean;
  port: number;
  showInMenuBar: boolean;
}

export interface McpStatus {
  running: boolean;
  port?: number | null;
  [member: string]: unknown;
}

export interface ToolCall {
  id: number;
  name: string;
  arguments?: unknown;
}

/** One row of the menu-bar menu's activity list. */
export interface TrayActivity {
  at: number;
  company: string | null;
  ok: boolean;
  result: string;
  title: string;
}

export const mcpStart = (port: number, tools: unknown[]) => invoke<McpStatus>("mcp_start", { port, tools });
export const mcpStop = () => invoke<unknown>("mcp_stop");
export const mcpStatus = () => invoke<McpStatus>("mcp_status");
export const mcpRespond = (id: number, result: unknown) => invoke<null>("mcp_respond", { id, result });
export const mcpSettings = () => invoke<McpSettings | null>("mcp_settings");
export const mcpSetSettings = (settings: McpSettings) => invoke<unknown>("mcp_set_settings", { settings });
export const traySetActivity = (entries: TrayActivity[]) => invoke<unknown>("tray_set_activity", { entries });
export const mcpAgents = () => invoke<unknown>("mcp_agents");
export const mcpAgentsAdd = (ids: string[]) => invoke<unknown>("mcp_agents_add", { ids });
export const mcpAgentsRemove = (ids: string[]) => invoke<unknown>("mcp_agents_remove", { ids });

export const onToolCall = (handler: (call: ToolCall) => void): Promise<UnlistenFn> =>
  listen<ToolCall>("mcp:call", (e) => handler(e.payload));
export const onToolCancel = (handler: (id: number) => void): Promise<UnlistenFn> =>
  listen<number>("mcp:cancel", (e) => handler(e.payload));
export const onMcpSettings = (handler: (settings: unknown) => void): Promise<UnlistenFn> =>
  listen<unknown>("mcp:settings", (e) => handler(e.payload));
export const onNavigate = (handler: (route: string) => void): Promise<UnlistenFn> =>
  listen<string>("app:navigate", (e) => handler(e.payload));
