// The editor's shortcut modifier; its hints are written by the platform's one rule.
import { IS_MAC } from "../../native/platform.ts";

export function isMacPlatform(): boolean {
  return IS_MAC;
}

export interface ModifierKeys {
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

/** The platform's shortcut modifier is held, without Alt. */
export function shortcutModifier(event: ModifierKeys, mac = isMacPlatform()): boolean {
  return !event.altKey && (mac ? event.metaKey : event.ctrlKey);
}
