// Texts made printable with the invoice font: what it cannot draw would show as an empty box, so it
// goes, together with the invisible joiners and selectors that build emoji.
import type { PdfModel } from "../invoice/index.ts";

/** Whether the font draws the code point; absent while the font is not loaded. */
export type GlyphCheck = (codePoint: number) => boolean;

const ZERO_WIDTH_JOINER = 0x200d;
const ENCLOSING_KEYCAP = 0x20e3;

function alwaysDropped(codePoint: number): boolean {
  return (
    codePoint === ZERO_WIDTH_JOINER ||
    codePoint === ENCLOSING_KEYCAP ||
    (codePoint >= 0xfe00 && codePoint <= 0xfe0f) ||
    (codePoint >= 0xe0020 && codePoint <= 0xe007f)
  );
}

export function cleanPdfText(text: string, hasGlyph?: GlyphCheck): string {
  let kept = "";
  let dropped = false;
  for (const ch of text.normalize("NFC")) {
    const codePoint = ch.codePointAt(0)!;
    if (codePoint >= 32 && (alwaysDropped(codePoint) || (hasGlyph !== undefined && !hasGlyph(codePoint)))) {
      dropped = true;
      continue;
    }
    kept += ch;
  }
  if (!dropped) return kept;
  return kept.replace(/ {2,}/gu, " ").replace(/^ +| +$/gmu, "");
}

function cleanStrings<T extends object>(record: T, hasGlyph: GlyphCheck | undefined, keep: readonly string[] = []): T {
  const entries = Object.entries(record).map(([key, value]) => [
    key,
    typeof value === "string" && !keep.includes(key) ? cleanPdfText(value, hasGlyph) : value,
  ]);
  return Object.fromEntries(entries) as T;
}

/** The model with every text of its own, of the company, of each line and of the customer cleaned. */
export function cleanPdfModel(model: PdfModel, hasGlyph?: GlyphCheck): PdfModel {
  return {
    ...cleanStrings(model, hasGlyph, ["qrValue"]),
    company: cleanStrings(model.company, hasGlyph, ["logo"]),
    items: model.items.map((item) => cleanStrings(item, hasGlyph)),
    recipient: cleanStrings(model.recipient, hasGlyph),
  };
}
