// The two font families of the invoice PDF. Both read the same Inter files; "InvoiceFigures" lays
// every text out with tabular figures so that amounts line up, and being a family of its own keeps
// those figures out of the running text.
import { Font } from "@react-pdf/renderer";
import regularUrl from "inter-font/ttf/Inter-Regular.ttf?url";
import semiBoldUrl from "inter-font/ttf/Inter-SemiBold.ttf?url";

import type { GlyphCheck } from "./clean-text.ts";

export const TEXT_FONT = "InvoiceText";
export const FIGURES_FONT = "InvoiceFigures";

/** Where the TrueType files are: URLs in the web view, file paths in Node. */
export interface InvoiceFontFiles {
  regular: string;
  semiBold: string;
}

type LoadedFont = NonNullable<ReturnType<typeof Font.getFont>["data"]>;
type Layout = LoadedFont["layout"];

let files: InvoiceFontFiles | undefined;
let registered = false;

/** Node has no page to resolve the built asset URLs against: callers there name the files. */
export function setInvoiceFontFiles(paths: InvoiceFontFiles): void {
  if (registered) throw new Error("The invoice fonts are registered already.");
  files = paths;
}

function builtFiles(): InvoiceFontFiles {
  // The font loader fetches only absolute URLs; the assets sit beside the page.
  return {
    regular: new URL(regularUrl, document.baseURI).href,
    semiBold: new URL(semiBoldUrl, document.baseURI).href,
  };
}

function register(): void {
  if (registered) return;
  const { regular, semiBold } = files ?? builtFiles();
  for (const family of [TEXT_FONT, FIGURES_FONT])
    Font.register({
      family,
      fonts: [
        { src: regular, fontWeight: 400 },
        { src: semiBold, fontWeight: 500 },
      ],
    });
  // A word is never split across lines.
  Font.registerHyphenationCallback((word) => [word]);
  registered = true;
}

function noFeatures(features: unknown): boolean {
  if (features == null) return true;
  if (Array.isArray(features)) return features.length === 0;
  return typeof features === "object" && Object.keys(features).length === 0;
}

function useTabularFigures(font: LoadedFont): void {
  const layout = font.layout.bind(font) as (...args: unknown[]) => ReturnType<Layout>;
  font.layout = ((text: string, features: unknown, ...rest: unknown[]) =>
    layout(text, noFeatures(features) ? ["tnum"] : features, ...rest)) as Layout;
}

/**
 * Loads every source of both families afresh, renames each font after its weight and gives the
 * figures family its tabular digits. Runs before every render.
 */
export async function prepareInvoiceFonts(): Promise<void> {
  register();
  const families = Font.getRegisteredFonts();
  for (const family of [TEXT_FONT, FIGURES_FONT]) {
    for (const source of families[family]!.sources) {
      source.data = null;
      source.loadResultPromise = null;
      await source.load();
      const font = source.data!;
      Object.defineProperty(font, "postscriptName", {
        value: `${font.postscriptName}-${source.fontWeight}`,
        configurable: true,
      });
      if (family === FIGURES_FONT) useTabularFigures(font);
    }
  }
}

/** Whether the regular text font draws a code point; none before the fonts were first loaded. */
export function textFontGlyphCheck(): GlyphCheck | undefined {
  if (!registered) return undefined;
  const font = Font.getFont({ fontFamily: TEXT_FONT, fontWeight: 400 }).data;
  return font ? (codePoint) => font.hasGlyphForCodePoint(codePoint) : undefined;
}
