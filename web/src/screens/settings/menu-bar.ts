// The menu-bar switch reads and changes one MCP setting; the MCP settings store provides both.
import { useSyncExternalStore } from "react";

export interface MenuBarSetting {
  subscribe(listener: () => void): () => void;
  /** Undefined while the setting is not known (outside the native application). */
  get(): boolean | undefined;
  set(showInMenuBar: boolean): void;
}

const unknownSetting: MenuBarSetting = { subscribe: () => () => {}, get: () => undefined, set: () => {} };
let setting = unknownSetting;

export function provideMenuBarSetting(next: MenuBarSetting): void {
  setting = next;
}

export function useMenuBarSetting(): { value: boolean | undefined; set: (on: boolean) => void } {
  const value = useSyncExternalStore(setting.subscribe, setting.get, setting.get);
  return { value, set: (on) => setting.set(on) };
}
