import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  currentPalette,
  currentTheme,
  initPalette,
  initTheme,
  PALETTE_STORAGE_KEY,
  setPalette,
  setTheme,
  storedTheme,
  THEME_STORAGE_KEY,
  usePalette,
} from "./theme.ts";

const root = document.documentElement;

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  root.removeAttribute("data-theme");
  root.setAttribute("data-palette", "mist");
});

describe("theme", () => {
  it.each([
    { theme: "light" as const, attribute: "light" },
    { theme: "dark" as const, attribute: "dark" },
    { theme: "system" as const, attribute: null },
  ])("setTheme($theme) sets data-theme to $attribute and stores the choice", ({ theme, attribute }) => {
    root.setAttribute("data-theme", "dark");
    setTheme(theme);
    expect(root.getAttribute("data-theme")).toBe(attribute);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe(theme);
    expect(currentTheme()).toBe(theme);
  });

  it.each([
    { stored: "dark", attribute: "dark" },
    { stored: "system", attribute: null },
    { stored: "blue", attribute: null },
    { stored: null, attribute: null },
  ])("initTheme with $stored stored leaves data-theme $attribute", ({ stored, attribute }) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    initTheme();
    expect(root.getAttribute("data-theme")).toBe(attribute);
  });

  it("a storage that throws still applies the theme and reads as nothing stored", () => {
    const write = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const read = vi.spyOn(localStorage, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(() => setTheme("dark")).not.toThrow();
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(storedTheme()).toBeNull();
    expect(() => initPalette()).not.toThrow();
    expect(currentPalette()).toBe("mist");
    write.mockRestore();
    read.mockRestore();
  });
});

describe("palette", () => {
  it.each([
    { stored: "paper", attribute: "paper" },
    { stored: "blue", attribute: "mist" },
  ])("initPalette with $stored stored gives $attribute", ({ stored, attribute }) => {
    localStorage.setItem(PALETTE_STORAGE_KEY, stored);
    initPalette();
    expect(root.getAttribute("data-palette")).toBe(attribute);
  });

  it("currentPalette reports mist for any attribute outside the palettes", () => {
    root.setAttribute("data-palette", "blue");
    expect(currentPalette()).toBe("mist");
    root.removeAttribute("data-palette");
    expect(currentPalette()).toBe("mist");
  });

  it("every usePalette consumer follows a change made anywhere", async () => {
    const first = renderHook(() => usePalette());
    const second = renderHook(() => usePalette());
    expect(first.result.current).toBe("mist");
    await act(async () => {
      setPalette("paper");
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(first.result.current).toBe("paper");
    expect(second.result.current).toBe("paper");
    expect(localStorage.getItem(PALETTE_STORAGE_KEY)).toBe("paper");
  });
});
