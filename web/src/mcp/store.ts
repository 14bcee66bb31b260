// The web copy of the MCP settings, the web's view of the server and the activity log of agent
// tool calls, shared by every user of the module.
import { useSyncExternalStore } from "react";
import { registerGiveWay } from "../store/give-way";
import type { McpSettings, TrayActivity } from "./native";
import { toolTitle } from "./titles";

export type { McpSettings } from "./native";
export { TOOL_TITLES, isGatedTool, toolTitle, type ToolName, type ToolTitle } from "./titles";
export { redactToolInput } from "./redact";
import { TRUNCATED_TAIL } from "./redact";

export const MCP_SETTINGS_KEY = "korvane-mcp";
export const MCP_ACTIVITY_KEY = "korvane-mcp-activity";
export const ACTIVITY_LIMIT = 200;
export const DEFAULT_MCP_PORT = 41234;
export const DEFAULT_MCP_SETTINGS: Readonly<McpSettings> = Object.freeze({
  allowActions: false,
  enabled: false,
  port: DEFAULT_MCP_PORT,
  showInMenuBar: true,
});
const TRAY_ROWS = 5;

export type McpServerState =
  | { kind: "off" }
  | { kind: "starting" }
  | { kind: "running"; port: number }
  | { kind: "failed"; message: string };

export interface ActivityEntry {
  company?: string;
  ok: boolean;
  result: string;
  summary: string;
  at: string;
  id: string;
  input?: string;
  tool: string;
}

export type McpSettingsSink = (settings: McpSettings) => void;

export function isValidPort(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 1024 && value <= 65535;
}

export function normalizeMcpSettings(value: unknown): McpSettings {
  if (typeof value !== "object" || value === null) return { ...DEFAULT_MCP_SETTINGS };
  const v = value as Record<string, unknown>;
  return {
    allowActions: v.allowActions === true,
    enabled: v.enabled === true,
    port: isValidPort(v.port) ? v.port : DEFAULT_MCP_PORT,
    showInMenuBar: v.showInMenuBar !== false,
  };
}

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

export function loadMcpSettings(): McpSettings {
  try {
    const text = storage()?.getItem(MCP_SETTINGS_KEY);
    return normalizeMcpSettings(text == null ? null : JSON.parse(text));
  } catch {
    return { ...DEFAULT_MCP_SETTINGS };
  }
}

let settings: McpSettings | undefined;
let serverState: McpServerState = { kind: "off" };
let activity: ActivityEntry[] | undefined;
let sink: McpSettingsSink | undefined;
const listeners = new Set<() => void>();

function notify() {
  for (const listener of [...listeners]) listener();
}

export function subscribeMcpStore(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function getMcpSettings(): McpSettings {
  settings ??= loadMcpSettings();
  return settings;
}

function saveSettings(next: McpSettings) {
  settings = next;
  try {
    storage()?.setItem(
      MCP_SETTINGS_KEY,
      JSON.stringify({
        allowActions: next.allowActions,
        enabled: next.enabled,
        port: next.port,
        showInMenuBar: next.showInMenuBar,
      }),
    );
  } catch {
    // The cached copy serves for the rest of the run.
  }
  notify();
}

export function updateMcpSettings(patch: Partial<McpSettings>): void {
  const merged = { ...getMcpSettings(), ...patch };
  saveSettings(merged);
  sink?.(merged);
}

export function adoptMcpSettings(next: McpSettings): void {
  const current = getMcpSettings();
  if (
    current.allowActions === next.allowActions &&
    current.enabled === next.enabled &&
    current.port === next.port &&
    current.showInMenuBar === next.showInMenuBar
  )
    return;
  saveSettings(next);
}

export function setMcpSettingsSink(next: McpSettingsSink | undefined): void {
  sink = next;
}

export function getMcpServerState(): McpServerState {
  return serverState;
}

export function setMcpServerState(next: McpServerState): void {
  serverState = next;
  notify();
}

function isActivityEntry(row: unknown): row is ActivityEntry {
  if (typeof row !== "object" || row === null) return false;
  const r = row as Record<string, unknown>;
  return (
    typeof r.at === "string" &&
    typeof r.id === "string" &&
    typeof r.result === "string" &&
    typeof r.summary === "string" &&
    typeof r.tool === "string" &&
    typeof r.ok === "boolean" &&
    (r.company === undefined || typeof r.company === "string") &&
    (r.input === undefined || typeof r.input === "string")
  );
}

function loadActivity(): ActivityEntry[] {
  try {
    const text = storage()?.getItem(MCP_ACTIVITY_KEY);
    const value: unknown = text == null ? [] : JSON.parse(text);
    return Array.isArray(value) ? value.filter(isActivityEntry).slice(0, ACTIVITY_LIMIT) : [];
  } catch {
    return [];
  }
}

export function getActivity(): ActivityEntry[] {
  activity ??= loadActivity();
  return activity;
}

// The log shares local storage with the company list, so when storage runs out of room it is the
// log that gives way: the oldest rows first, then the stored arguments, and at last the whole log.
const SHORT_INPUT_LIMIT = 256;
let storedRowCap = ACTIVITY_LIMIT;

function isQuotaError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "QuotaExceededError";
}

function shortenInput(row: ActivityEntry): ActivityEntry {
  if (row.input === undefined || row.input.length <= SHORT_INPUT_LIMIT) return row;
  return { ...row, input: `${row.input.slice(0, SHORT_INPUT_LIMIT)}\n${TRUNCATED_TAIL}` };
}

/** Smaller and smaller forms of the stored log, each tried only when the one before did not fit. */
function* shrunkenLogs(rows: ActivityEntry[]): Generator<ActivityEntry[]> {
  for (let n = Math.floor(rows.length / 2); n >= 1; n = Math.floor(n / 2)) yield rows.slice(0, n);
  const short = rows.slice(0, 1).map(shortenInput);
  if (short.length > 0) yield short;
}

function writeActivity(rows: ActivityEntry[]): void {
  const store = storage();
  if (!store) return;
  const kept = rows.slice(0, storedRowCap);
  try {
    store.setItem(MCP_ACTIVITY_KEY, JSON.stringify(kept));
    return;
  } catch (error) {
    if (!isQuotaError(error)) return;
  }
  for (const smaller of shrunkenLogs(kept)) {
    try {
      store.setItem(MCP_ACTIVITY_KEY, JSON.stringify(smaller));
      storedRowCap = smaller.length;
      return;
    } catch (error) {
      if (!isQuotaError(error)) return;
    }
  }
  try {
    store.removeItem(MCP_ACTIVITY_KEY);
  } catch {
    // Nothing more to give.
  }
  storedRowCap = 0;
}

/**
 * Frees room for business data that failed to save: shrinks the stored activity log one step
 * (half of its rows, then its arguments, then all of it). True when something was freed, so the
 * caller's write may be tried again; the log on screen keeps every row for the rest of the run.
 */
export function yieldActivityStorage(store: Storage | undefined = storage()): boolean {
  if (!store) return false;
  let stored: ActivityEntry[];
  try {
    const text = store.getItem(MCP_ACTIVITY_KEY);
    if (text == null) return false;
    const value: unknown = JSON.parse(text);
    stored = Array.isArray(value) ? value.filter(isActivityEntry) : [];
  } catch {
    stored = [];
  }
  const next = shrunkenLogs(stored).next();
  try {
    const smaller = next.done ? undefined : next.value;
    const shrank = smaller !== undefined && JSON.stringify(smaller).length < JSON.stringify(stored).length;
    if (shrank) {
      store.setItem(MCP_ACTIVITY_KEY, JSON.stringify(smaller));
      storedRowCap = smaller.length;
    } else {
      store.removeItem(MCP_ACTIVITY_KEY);
      storedRowCap = 0;
    }
    return true;
  } catch {
    try {
      store.removeItem(MCP_ACTIVITY_KEY);
      storedRowCap = 0;
      return true;
    } catch {
      return false;
    }
  }
}

// The log is kept for the user's information only: it gives way to business data after the caches
// that are fetched again.
registerGiveWay(10, (store) => yieldActivityStorage(store));

export function appendActivity(entry: ActivityEntry): void {
  activity = [entry, ...getActivity()].slice(0, ACTIVITY_LIMIT);
  writeActivity(activity);
  notify();
}

export function clearActivity(): void {
  activity = [];
  storedRowCap = ACTIVITY_LIMIT;
  writeActivity(activity);
  notify();
}

export function toTrayEntries(entries: readonly ActivityEntry[]): TrayActivity[] {
  const rows: TrayActivity[] = [];
  for (const row of entries) {
    const at = Date.parse(row.at);
    if (Number.isNaN(at)) continue;
    rows.push({ at, company: row.company ?? null, ok: row.ok, result: row.result, title: toolTitle(row.tool) });
    if (rows.length === TRAY_ROWS) break;
  }
  return rows;
}

export function useMcpSettings(): McpSettings {
  return useSyncExternalStore(subscribeMcpStore, getMcpSettings, getMcpSettings);
}

export function useMcpServerState(): McpServerState {
  return useSyncExternalStore(subscribeMcpStore, getMcpServerState, getMcpServerState);
}

export function useActivity(): ActivityEntry[] {
  return useSyncExternalStore(subscribeMcpStore, getActivity, getActivity);
}

/** Forgets the module's state, so that each test starts as a fresh page would. */
export function resetMcpStoreForTests(): void {
  settings = undefined;
  serverState = { kind: "off" };
  activity = undefined;
  sink = undefined;
  storedRowCap = ACTIVITY_LIMIT;
  listeners.clear();
}
