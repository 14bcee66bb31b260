// The MCP screen's rules with no React in them: the native answers read defensively, the agent
// groups, the toasts after an add or remove, and how activity rows and times are shown.
import { bridgePathProblem, type BridgePathProblem } from "../../mcp/snippets";

export const ALLOW_ACTIONS_LABEL = "Ajanlar onaylayabilir ve silebilir";
export const ACTIVITY_PAGE = 20;
export const INPUT_PREVIEW_LINES = 12;

export interface ClientSeen {
  name: string;
  version: string;
  lastSeen: number;
}

export interface ScreenStatus {
  bridgePath: string;
  bridgeFound: boolean;
  /** The user's home directory, "" when the program did not say. */
  home: string;
  clients: ClientSeen[];
}

export interface AgentStatus {
  id: string;
  name: string;
  installed: boolean;
  configPath: string;
  ourServerInstalled: boolean;
  error: string | null;
}

export interface AgentResult {
  id: string;
  success: boolean;
  path: string;
  changed: boolean;
  error: string | null;
}

type Row = Record<string, unknown>;
const isRow = (value: unknown): value is Row => typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown) => (typeof value === "string" ? value : "");
const textOrNull = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);

export function readStatus(value: unknown): ScreenStatus {
  const row = isRow(value) ? value : {};
  const clients = Array.isArray(row.clients) ? row.clients.filter(isRow) : [];
  return {
    bridgePath: text(row.bridgePath),
    bridgeFound: row.bridgeFound === true,
    home: text(row.home),
    clients: clients.map((c) => ({
      name: text(c.name),
      version: text(c.version),
      lastSeen: typeof c.lastSeen === "number" ? c.lastSeen : 0,
    })),
  };
}

function list(value: unknown): Row[] {
  if (!Array.isArray(value)) throw new Error("Korvane’den beklenmeyen bir yanıt geldi.");
  return value.filter(isRow);
}

export function readAgents(value: unknown): AgentStatus[] {
  return list(value).map((a) => ({
    id: text(a.id),
    name: text(a.name),
    installed: a.installed === true,
    configPath: text(a.configPath),
    ourServerInstalled: a.ourServerInstalled === true,
    error: textOrNull(a.error),
  }));
}

export function readResults(value: unknown): AgentResult[] {
  return list(value).map((r) => ({
    id: text(r.id),
    success: r.success === true,
    path: text(r.path),
    changed: r.success === true && r.changed === true,
    error: textOrNull(r.error),
  }));
}

export interface BridgeState {
  path?: string;
  problem?: BridgePathProblem;
  canAdd: boolean;
}

export function bridgeState(status: ScreenStatus | undefined): BridgeState {
  if (!status?.bridgeFound || status.bridgePath === "") return { canAdd: false };
  const problem = bridgePathProblem(status.bridgePath);
  return problem ? { path: status.bridgePath, problem, canAdd: false } : { path: status.bridgePath, canAdd: true };
}

export function setupWarning(inApp: boolean, status: ScreenStatus | undefined, bridge: BridgeState): string | undefined {
  if (!inApp) return "Kurulum yalnızca Korvane uygulamasında çalışır.";
  if (status && !status.bridgeFound) return "Korvane’nin MCP köprüsü bulunamadı. Korvane’yi yeniden kur.";
  if (bridge.problem === "translocated") return "Korvane İndirilenler’den çalışıyor. Önce Uygulamalar klasörüne taşı, sonra ekle.";
  if (bridge.problem === "volume") return "Korvane disk görüntüsünden çalışıyor. Önce Uygulamalar klasörüne taşı, sonra ekle.";
  return undefined;
}

const byName = new Intl.Collator("tr", { sensitivity: "base" });

export function groupAgents(agents: readonly AgentStatus[]): { installed: AgentStatus[]; missing: AgentStatus[] } {
  const sorted = [...agents].sort((a, b) => byName.compare(a.name, b.name));
  return { installed: sorted.filter((a) => a.installed), missing: sorted.filter((a) => !a.installed) };
}

// The user's own home directory as "~", wherever it is; another user's home stays as it is.
export function displayConfigPath(path: string, home: string): string {
  const base = home.replace(/\/+$/u, "");
  if (base === "") return path;
  if (path === base) return "~";
  return path.startsWith(`${base}/`) ? `~${path.slice(base.length)}` : path;
}

export type AgentAction = "add" | "remove";

export interface ToastSpec {
  kind: "success" | "error";
  message: string;
  description?: string;
}

export function agentToasts(action: AgentAction, results: readonly AgentResult[], agents: readonly AgentStatus[]): ToastSpec[] {
  const nameOf = (id: string) => agents.find((a) => a.id === id)?.name || id;
  const toasts: ToastSpec[] = results
    .filter((r) => !r.success)
    .map((r) => ({ kind: "error", message: `${nameOf(r.id)}: ${r.error ?? "Ayar dosyası değişmedi."}` }));
  const changed = results.filter((r) => r.success && r.changed).map((r) => nameOf(r.id));
  if (changed.length > 0) {
    const names = changed.join(", ");
    toasts.push(
      action === "add"
        ? {
            kind: "success",
            message: "Korvane eklendi",
            description: `${names} yeniden açılınca Korvane’yi görür. Eski ayarların yedeği dosyanın yanında, .korvane.bak uzantısıyla.`,
          }
        : { kind: "success", message: "Korvane kaldırıldı", description: `${names} yeniden açılınca Korvane’yi görmez.` },
    );
  } else if (results.some((r) => r.success)) {
    toasts.push({ kind: "success", message: action === "add" ? "Zaten ekli" : "Zaten kaldırılmış" });
  }
  return toasts;
}

/** The input as shown: a long one folded to its first lines and a line "…" until expanded. */
export function inputPreview(input: string, expanded: boolean): string {
  const lines = input.split("\n");
  if (expanded || lines.length <= INPUT_PREVIEW_LINES) return input;
  return [...lines.slice(0, INPUT_PREVIEW_LINES), "…"].join("\n");
}

export function isLongInput(input: string): boolean {
  return input.split("\n").length > INPUT_PREVIEW_LINES;
}

const entryTime = new Intl.DateTimeFormat("tr-TR", {
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
});
const clockTime = new Intl.DateTimeFormat("tr-TR", { hour: "2-digit", minute: "2-digit", second: "2-digit" });

export function formatEntryTime(at: string): string {
  const time = Date.parse(at);
  return Number.isNaN(time) ? at : entryTime.format(time);
}

export function formatClock(ms: number): string {
  return clockTime.format(ms);
}
