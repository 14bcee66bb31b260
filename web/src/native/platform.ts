// What the desktop decides in the program's texts, in one place: the shortcut modifier, the one way a
// key hint is written, and the words for the system's own places and facilities. A text that needs
// one of them takes it from here; platform-words.test.ts scans every shown text for the words of
// another desktop, so none comes back with a later text.

export const IS_MAC = typeof navigator !== "undefined" && navigator.userAgent.includes("Mac");

/**
 * A key hint: the modifier, then the keys. Here "Ctrl+K", "Ctrl+⇧+↵" (the Kbd widget draws ⇧, ↵ and ⌫
 * as icons, and the menus of GTK join keys with "+" too); "⌘K", "⌘⇧↵" on macOS.
 */
export function shortcutHint(keys: string | readonly string[], mac = IS_MAC): string {
  const list = typeof keys === "string" ? [keys] : keys;
  return mac ? `⌘${list.join("")}` : ["Ctrl", ...list].join("+");
}

const ARIA_KEYS: Record<string, string> = { "⇧": "Shift", "↵": "Enter", "⌫": "Backspace" };

/** The same keys as aria-keyshortcuts names them: "Control+Shift+Enter". */
export function shortcutAria(keys: string | readonly string[], mac = IS_MAC): string {
  const list = typeof keys === "string" ? [keys] : keys;
  return [mac ? "Meta" : "Control", ...list.map((key) => ARIA_KEYS[key] ?? key)].join("+");
}

/** Whether the event holds this platform's shortcut modifier and nothing that changes its meaning. */
export function isShortcutEvent(event: KeyboardEvent, mac = IS_MAC): boolean {
  if (mac ? !event.metaKey : !event.ctrlKey) return false;
  return !event.altKey && !event.shiftKey && !event.isComposing && !event.defaultPrevented;
}

/** This desktop's words where a text names a place or a facility of the system. */
export const DESKTOP = {
  /** Where data is kept: the computer, not a brand ("bu bilgisayarda saklanır"). */
  thisComputer: "bu bilgisayar",
  /** The Secret Service's keyring, whichever program serves it. */
  keyring: "anahtarlık",
  /** The saved-file toast's button: the file manager opens the folder with the file selected. */
  reveal: "Klasörde göster",
  /** How a hidden program is opened again: from the desktop's application menu or launcher. */
  openFromLauncher: "uygulama menüsünden aç",
  /** The theme that follows the desktop's light or dark setting. */
  followsAppearance: "sistemin görünüm ayarını izler",
} as const;

/**
 * Words of another desktop that no shown text may hold, with the word used here instead. The scan
 * matches them as words (so "Mac" does not catch "Machine"), in every source of shown text.
 */
export const FOREIGN_DESKTOP_WORDS: ReadonlyArray<{ word: string; here: string }> = [
  { word: "Mac", here: DESKTOP.thisComputer },
  { word: "macOS", here: "sistem" },
  { word: "Anahtar Zinciri", here: DESKTOP.keyring },
  { word: "anahtar zinciri", here: DESKTOP.keyring },
  { word: "Keychain", here: DESKTOP.keyring },
  { word: "Finder", here: DESKTOP.reveal },
  { word: "Spotlight", here: DESKTOP.openFromLauncher },
  { word: "Dock", here: DESKTOP.openFromLauncher },
  { word: "Launchpad", here: DESKTOP.openFromLauncher },
  { word: "⌘", here: "Ctrl" },
  { word: "⌥", here: "Alt" },
];
