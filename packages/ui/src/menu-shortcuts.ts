import type { KeyboardEvent } from "react";

/** Turkish lower-casing, then accents dropped: "Ö" and "o" meet, while "ı" and "i" stay apart. */
export function foldShortcut(text: string): string {
  return text.toLocaleLowerCase("tr-TR").normalize("NFD").replace(/\p{M}/gu, "");
}

/**
 * Clicks the first enabled item whose one-character shortcut matches the key. Longer shortcuts ("⌘1") are only
 * shown, never matched here.
 */
export function handleMenuShortcut(event: KeyboardEvent<HTMLElement>): void {
  if ([...event.key].length !== 1) return;
  if (event.metaKey || event.ctrlKey || event.altKey || event.nativeEvent.isComposing) return;
  const key = foldShortcut(event.key);
  const items = event.currentTarget.querySelectorAll<HTMLElement>("[data-shortcut]");
  for (const item of items) {
    const shortcut = item.getAttribute("data-shortcut") ?? "";
    if ([...shortcut].length !== 1 || foldShortcut(shortcut) !== key) continue;
    if (item.hasAttribute("data-disabled") || item.getAttribute("aria-disabled") === "true") continue;
    event.preventDefault();
    event.stopPropagation();
    item.click();
    return;
  }
}
