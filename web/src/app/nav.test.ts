import { describe, expect, it } from "vitest";
import { isPathActive } from "./nav";
import { isShortcutEvent, shortcutHint } from "./platform";

describe("navigation rules", () => {
  it.each([
    ["/faturalar", "/faturalar", true],
    ["/faturalar/abc", "/faturalar", true],
    ["/faturalarx", "/faturalar", false],
    ["/yeni", "/faturalar", false],
  ])("%s lies under %s: %s", (pathname, path, expected) => {
    expect(isPathActive(pathname, path)).toBe(expected);
  });

  it("names the modifier that works on the platform", () => {
    expect(shortcutHint("K", false)).toBe("Ctrl+K");
    expect(shortcutHint("K", true)).toBe("⌘K");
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
