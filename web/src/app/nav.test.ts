import { describe, expect, it } from "vitest";
import { isNavigableRoute, isPathActive } from "./nav";
import { isShortcutEvent, shortcutAria, shortcutHint } from "./platform";

describe("navigation rules", () => {
  it.each([
    ["/mcp", true],
    ["/yeni", true],
    ["/ayarlar", false],
    ["/mcp/", false],
    ["https://example.com/mcp", false],
    [42, false],
    [null, false],
  ])("app:navigate to %j opens: %s", (route, expected) => {
    expect(isNavigableRoute(route)).toBe(expected);
  });

  it.each([
    ["/faturalar", "/faturalar", true],
    ["/faturalar/abc", "/faturalar", true],
    ["/faturalarx", "/faturalar", false],
    ["/yeni", "/faturalar", false],
  ])("%s lies under %s: %s", (pathname, path, expected) => {
    expect(isPathActive(pathname, path)).toBe(expected);
  });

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
