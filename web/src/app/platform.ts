// The modifier key of the shortcuts: Command on macOS, Control elsewhere. Every hint on screen
// names the key that works on the machine at hand.

export const IS_MAC = typeof navigator !== "undefined" && navigator.userAgent.includes("Mac");

/** The hint of the modifier plus one key: "⌘K" on macOS, "Ctrl+K" elsewhere. */
export function shortcutHint(key: string, mac = IS_MAC): string {
  return mac ? `⌘${key}` : `Ctrl+${key}`;
}

/** Whether the event holds this platform's shortcut modifier and nothing that changes its meaning. */
export function isShortcutEvent(event: KeyboardEvent, mac = IS_MAC): boolean {
  if (mac ? !event.metaKey : !event.ctrlKey) return false;
  return !event.altKey && !event.shiftKey && !event.isComposing && !event.defaultPrevented;
}
