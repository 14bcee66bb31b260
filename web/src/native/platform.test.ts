import { describe, expect, it } from "vitest";
import { isShortcutEvent, shortcutAria, shortcutHint } from "./platform";

describe("key hints and shortcuts of this desktop", () => {
  // One form for every hint of a platform: sidebar, palette, tooltips and the editor's footer.
  it.each([
    ["K", false, "Ctrl+K", "Control+K"],
    ["R", false, "Ctrl+R", "Control+R"],
    [["⇧", "↵"], false, "Ctrl+⇧+↵", "Control+Shift+Enter"],
    [["⇧", "⌫"], false, "Ctrl+⇧+⌫", "Control+Shift+Backspace"],
    ["K", true, "⌘K", "Meta+K"],
    [["⇧", "↵"], true, "⌘⇧↵", "Meta+Shift+Enter"],
  ])("%j with mac=%s reads %s, for assistive technology %s", (keys, mac, hint, aria) => {
    expect(shortcutHint(keys, mac)).toBe(hint);
    expect(shortcutAria(keys, mac)).toBe(aria);
  });

  it.each([
    ["Ctrl+K here", { ctrlKey: true }, false, true],
    ["Meta+K here", { metaKey: true }, false, false],
    ["Cmd+K on a Mac", { metaKey: true }, true, true],
    ["Ctrl+Shift+K", { ctrlKey: true, shiftKey: true }, false, false],
    ["Ctrl+Alt+K", { ctrlKey: true, altKey: true }, false, false],
  ])("%s counts as a shortcut: %s", (_name, init, mac, expected) => {
    expect(isShortcutEvent(new KeyboardEvent("keydown", { key: "k", ...init }), mac)).toBe(expected);
  });
});
