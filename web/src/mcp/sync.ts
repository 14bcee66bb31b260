// The MCP half of the web start-up: the settings mirror with the native side, the routes the
// native side may open, and the newest activity rows for the menu-bar menu.
import { isDesktopApp } from "@korvane/framework";
import { toast } from "sonner";
import { isNavigableRoute } from "../native/navigate";
import { gibErrorText } from "../portal/catalog";
import { mcpSetSettings, mcpSettings, onMcpSettings, onNavigate, traySetActivity, type McpSettings } from "./native";
import {
  adoptMcpSettings,
  getActivity,
  loadMcpSettings,
  normalizeMcpSettings,
  setMcpSettingsSink,
  subscribeMcpStore,
  toTrayEntries,
  type ActivityEntry,
} from "./store";

export const MCP_SETTINGS_RETRY_MS = 1000;
export const MCP_SETTINGS_FAILED_TEXT = "MCP ayarı kaydedilemedi";

export interface StartupMcpSettings {
  save: boolean;
  settings: McpSettings;
}

/** A native copy always wins; the local copy only fills a missing native one. */
export function resolveStartupMcpSettings(native: unknown, local: McpSettings): StartupMcpSettings {
  return native === null || native === undefined
    ? { save: true, settings: local }
    : { save: false, settings: normalizeMcpSettings(native) };
}

/** The toast the failed pushes show; the frame hands in the application's toast service. */
export interface McpSyncToaster {
  error(message: string, options?: { description?: string }): unknown;
}

export interface McpSyncDeps {
  navigate(route: string): void;
  toaster?: McpSyncToaster;
  setTimer?: (fn: () => void, ms: number) => unknown;
}

export function createPushMcpSettings(toaster: McpSyncToaster = toast) {
  return async function pushMcpSettings(settings: McpSettings): Promise<void> {
    try {
      await mcpSetSettings(settings);
    } catch (error) {
      toaster.error(MCP_SETTINGS_FAILED_TEXT, { description: gibErrorText(error) });
    }
  };
}

/** Pushes settings to the native side; a refusal shows as a toast and the local copy keeps the change. */
export const pushMcpSettings = createPushMcpSettings();

/** Sends the newest rows to the menu-bar menu whenever the activity list is another list. */
export function startTrayFeed(send: (list: readonly ActivityEntry[]) => void = sendTrayRows): () => void {
  let sent: readonly ActivityEntry[] | undefined;
  const check = () => {
    const list = getActivity();
    if (list === sent) return;
    sent = list;
    send(list);
  };
  const stop = subscribeMcpStore(check);
  check();
  return stop;
}

function sendTrayRows(list: readonly ActivityEntry[]) {
  void traySetActivity(toTrayEntries(list)).catch(() => {});
}

/** Steps of the start-up that belong to MCP; resolves once the settings exchange is over. */
export async function startMcpSync({ navigate, toaster = toast, setTimer = setTimeout }: McpSyncDeps): Promise<void> {
  if (!isDesktopApp()) return;
  const pushMcpSettings = createPushMcpSettings(toaster);
  try {
    const native = await mcpSettings();
    const startup = resolveStartupMcpSettings(native, loadMcpSettings());
    adoptMcpSettings(startup.settings);
    if (startup.save) {
      try {
        await mcpSetSettings(startup.settings);
      } catch {
        setTimer(() => void pushMcpSettings(loadMcpSettings()), MCP_SETTINGS_RETRY_MS);
      }
    }
  } catch {
    // The local copy stays as it is; the sink and the listeners still go in.
  }
  setMcpSettingsSink((settings) => void pushMcpSettings(settings));
  await Promise.all([
    onMcpSettings((payload) => adoptMcpSettings(normalizeMcpSettings(payload))).catch(() => {}),
    onNavigate((route) => {
      if (isNavigableRoute(route)) navigate(route);
    }).catch(() => {}),
  ]);
  startTrayFeed();
}
