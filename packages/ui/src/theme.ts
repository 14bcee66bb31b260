import { useSyncExternalStore } from "react";

export const THEMES = ["system", "light", "dark"] as const;
export type Theme = (typeof THEMES)[number];

export const PALETTES = ["mist", "paper"] as const;
export type Palette = (typeof PALETTES)[number];

export const PALETTE_LABELS: Record<Palette, string> = { mist: "Serin", paper: "Sıcak" };

export const THEME_STORAGE_KEY = "korvane-theme";
export const PALETTE_STORAGE_KEY = "korvane-palette";

function isTheme(value: unknown): value is Theme {
  return typeof value === "string" && (THEMES as readonly string[]).includes(value);
}

function isPalette(value: unknown): value is Palette {
  return typeof value === "string" && (PALETTES as readonly string[]).includes(value);
}

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // The choice still applies to this page load; a full or blocked storage is not worth a message.
  }
}

function documentRoot(): HTMLElement {
  return document.documentElement;
}

/** "system" leaves the choice to the style sheet's media query, so the look follows the platform with no script. */
export function applyTheme(theme: Theme, root: HTMLElement = documentRoot()): void {
  if (theme === "system") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", theme);
}

export function currentTheme(root: HTMLElement = documentRoot()): Theme {
  const value = root.getAttribute("data-theme");
  return value === "light" || value === "dark" ? value : "system";
}

export function storedTheme(): Theme | null {
  const value = readStorage(THEME_STORAGE_KEY);
  return isTheme(value) ? value : null;
}

export function setTheme(theme: Theme): void {
  applyTheme(theme);
  writeStorage(THEME_STORAGE_KEY, theme);
}

export function initTheme(): void {
  const theme = storedTheme();
  if (theme) applyTheme(theme);
}

export function currentPalette(root: HTMLElement = documentRoot()): Palette {
  const value = root.getAttribute("data-palette");
  return isPalette(value) ? value : "mist";
}

export function setPalette(palette: Palette, root: HTMLElement = documentRoot()): void {
  root.setAttribute("data-palette", palette);
  writeStorage(PALETTE_STORAGE_KEY, palette);
}

export function initPalette(root: HTMLElement = documentRoot()): void {
  try {
    const value = readStorage(PALETTE_STORAGE_KEY);
    if (isPalette(value)) root.setAttribute("data-palette", value);
  } catch {
    // The page's own "mist" stays.
  }
}

export function observePalette(callback: () => void, root: HTMLElement = documentRoot()): () => void {
  const observer = new MutationObserver(callback);
  observer.observe(root, { attributes: true, attributeFilter: ["data-palette"] });
  return () => observer.disconnect();
}

export function usePalette(): Palette {
  return useSyncExternalStore(
    (onChange) => observePalette(onChange),
    () => currentPalette(),
    () => "mist",
  );
}
