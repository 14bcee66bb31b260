// The menu-bar switch reads and changes one MCP setting; the MCP settings store provides both.
import { useSyncExternalStore } from "react";
import { getMcpSettings, subscribeMcpStore, updateMcpSettings } from "../../mcp/store";
import { isDesktopApp } from "../../native";

export interface MenuBarSetting {
  subscribe(listener: () => void): () => void;
  /** Undefined while the setting is not known (outside the native application). */
  get(): boolean | undefined;
  set(showInMenuBar: boolean): void;
}

// The MCP settings store, which mirrors the setting to the native side.
const mcpSetting: MenuBarSetting = {
  subscribe: subscribeMcpStore,
  get: () => (isDesktopApp() ? getMcpSettings().showInMenuBar : undefined),
  set: (showInMenuBar) => updateMcpSettings({ showInMenuBar }),
};
let setting = mcpSetting;

export function provideMenuBarSetting(next: MenuBarSetting): void {
  setting = next;
}

export function useMenuBarSetting(): { value: boolean | undefined; set: (on: boolean) => void } {
  const value = useSyncExternalStore(setting.subscribe, setting.get, setting.get);
  return { value, set: (on) => setting.set(on) };
}
