// The agent tools as the MCP server lists them, and the one entry through which every call runs.
import type { McpToolContext } from "./context-types";
import { toToolSchema, toolError, FRAMEWORK_TEXTS, type JsonSchema, type ToolAnnotations, type ToolResult, type WrappedTool } from "./framework";
import { TOOL_TITLES, toolTitle } from "./titles";
import { TOOL_DEFINITIONS, UNBUILT_TOOLS } from "./tools";

export const TOOL_CHECK_TEXTS: Readonly<Record<string, string>> = {
  apply_gib_import: "list_customers ve list_services ile",
  close_gib_session: "check_gib_connection ile",
  create_customer: "list_customers ile ya da Korvane’deki Müşteriler’de",
  create_invoice: "list_invoices ile ya da Korvane’deki Faturalar’da",
  create_service: "list_services ile ya da Korvane’deki Hizmetler’de",
  delete_customer: "list_customers ile ya da Korvane’deki Müşteriler’de",
  delete_draft: "list_invoices ile ya da Korvane’deki Faturalar’da",
  delete_service: "list_services ile ya da Korvane’deki Hizmetler’de",
  download_invoice: "İndirilenler klasöründe",
  duplicate_invoice: "list_invoices ile ya da Korvane’deki Faturalar’da",
  request_signing_sms: "telefonuna SMS gelip gelmediğini",
  sign_invoices: "list_invoices ile ya da Korvane’deki Faturalar’da",
  update_company_details: "get_company_details ile ya da Korvane’deki Ayarlar’da",
  update_customer: "get_customer ile ya da Korvane’deki Müşteriler’de",
  update_service: "get_service ile ya da Korvane’deki Hizmetler’de",
};

/** The wrapped tools in the order of the title table; every titled tool must have a definition. */
export function orderTools(
  definitions: readonly WrappedTool[],
  names: readonly string[] = Object.keys(TOOL_TITLES),
): WrappedTool[] {
  const byName = new Map(definitions.map((tool) => [tool.name, tool]));
  for (const tool of definitions)
    if (!names.includes(tool.name)) throw new Error(`MCP tool ${tool.name} has no title`);
  return names.map((name) => {
    const tool = byName.get(name);
    if (!tool) throw new Error(`MCP tool ${name} is not defined`);
    return tool;
  });
}

export const TOOLS: readonly WrappedTool[] = orderTools(
  TOOL_DEFINITIONS,
  Object.keys(TOOL_TITLES).filter((name) => !UNBUILT_TOOLS.has(name)),
);

export interface ToolDescriptor {
  annotations: ToolAnnotations;
  description: string;
  inputSchema: JsonSchema;
  name: string;
  title: string;
  "x-korvane": { check?: string; patterns: Record<string, string> };
}

export function mcpToolList(): ToolDescriptor[] {
  return TOOLS.map((tool) => {
    const { schema, patterns } = toToolSchema(tool.inputSchema);
    const check = TOOL_CHECK_TEXTS[tool.name];
    return {
      annotations: tool.annotations,
      description: tool.description,
      inputSchema: schema,
      name: tool.name,
      title: toolTitle(tool.name),
      "x-korvane": { ...(check !== undefined ? { check } : {}), patterns },
    };
  });
}

export interface ActivitySummary {
  company?: string;
  ok: boolean;
  result: string;
  summary: string;
}

function failureText(result: ToolResult): string {
  try {
    const message = (JSON.parse(result.content[0].text) as { error?: { message?: unknown } })?.error?.message;
    return typeof message === "string" ? message : "Hata";
  } catch {
    return "Hata";
  }
}

export async function runMcpTool(
  context: McpToolContext,
  name: string,
  args: unknown,
  signal: AbortSignal,
): Promise<{ activity: ActivitySummary; result: ToolResult }> {
  const tool = TOOLS.find((candidate) => candidate.name === name);
  if (!tool) {
    const result = toolError(FRAMEWORK_TEXTS.unknownTool(name), { code: "unknown-tool" });
    return { activity: { ok: false, result: FRAMEWORK_TEXTS.unknownTool(name), summary: name }, result };
  }
  const outcome = await tool.call(context, args, signal);
  const { activity, ...result } = outcome.output;
  const ok = result.isError !== true;
  return {
    activity: {
      ...(outcome.company !== undefined ? { company: outcome.company } : {}),
      ok,
      result: ok ? (activity ?? "Tamam") : failureText(result),
      summary: outcome.summary,
    },
    result,
  };
}
