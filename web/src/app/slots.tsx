// Where the MCP module plugs into the frame: McpBridge (tool calls) and startMcpSync (settings
// mirror, the routes the native side opens, the activity feed of the menu-bar menu).
export { McpBridge } from "../mcp/bridge";
export { startMcpSync } from "../mcp/sync";
