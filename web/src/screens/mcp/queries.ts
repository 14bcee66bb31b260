// The MCP screen's two native queries. Outside the application there is nothing to ask.
import { isDesktopApp } from "@korvane/framework";
import { queryOptions } from "@tanstack/react-query";
import { mcpAgents, mcpStatus } from "../../mcp/native";
import { readAgents, readStatus } from "./model";

export const MCP_STATUS_INTERVAL_MS = 5000;

export const mcpStatusQuery = () =>
  queryOptions({
    queryKey: ["mcp-status"],
    queryFn: async () => readStatus(await mcpStatus()),
    refetchInterval: MCP_STATUS_INTERVAL_MS,
    enabled: isDesktopApp(),
  });

export const mcpAgentsQuery = () =>
  queryOptions({
    queryKey: ["mcp-agents"],
    queryFn: async () => readAgents(await mcpAgents()),
    enabled: isDesktopApp(),
  });
