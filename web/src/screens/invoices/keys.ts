// The modifier of these screens' shortcuts: Command on macOS, Control elsewhere, and the hints
// that name the key that works on the machine at hand.
const IS_MAC = typeof navigator !== "undefined" && /Mac/u.test(navigator.userAgent);

/** "⌘R" on macOS, "Ctrl R" elsewhere. */
export function modifierHint(key: string, mac = IS_MAC): string {
  return mac ? `⌘${key}` : `Ctrl ${key}`;
}

export function hasModifier(event: KeyboardEvent | WheelEvent, mac = IS_MAC): boolean {
  return mac ? event.metaKey : event.ctrlKey;
}

export function isDialogOpen(): boolean {
  return document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;
}
