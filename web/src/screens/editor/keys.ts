// The shortcut modifier: Command on macOS, Control elsewhere, and the labels that say so.
export function isMacPlatform(): boolean {
  return typeof navigator !== "undefined" && navigator.userAgent.includes("Mac");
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

/** Label pieces: the modifier ("⌘" or "Ctrl "), Shift ("⇧" or "⇧ ") and the ARIA name of the modifier. */
export function shortcutLabels(mac = isMacPlatform()) {
  return {
    modifier: mac ? "⌘" : "Ctrl ",
    shift: mac ? "⇧" : "⇧ ",
    aria: mac ? "Meta" : "Control",
  };
}
