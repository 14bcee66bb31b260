// The web view's rasteriser may ink light text on a dark ground far heavier than dark text of the same
// weight (WebKitGTK 2.50 blends glyph coverage in linear light, with a coverage curve chosen by the text
// colour). The style sheet assumes it does and draws light text with the light-text faces; this check
// draws one word both ways on a canvas, which goes through the same glyph rasteriser, and turns that off
// where the two come out alike.

/** Light-on-dark ink over dark-on-light ink above which the light-text faces stay on. */
export const UNEVEN_INK_RATIO = 1.25;
const SAMPLE = "Müşteri Ayarlar";
const FONT = '400 16px "Inter Variable"';

/** The ink of `SAMPLE` drawn in `ink` on `ground` (each 0 or 255), in pixels of full coverage. */
function inkOf(context: CanvasRenderingContext2D, ink: number, ground: number): number {
  const { width, height } = context.canvas;
  context.fillStyle = `rgb(${ground} ${ground} ${ground})`;
  context.fillRect(0, 0, width, height);
  context.fillStyle = `rgb(${ink} ${ink} ${ink})`;
  context.font = FONT;
  context.fillText(SAMPLE, 4, 20);
  const pixels = context.getImageData(0, 0, width, height).data;
  let sum = 0;
  for (let i = 1; i < pixels.length; i += 4) sum += Math.abs((pixels[i] ?? ground) - ground) / 255;
  return sum;
}

/** How much more light text inks than dark text here, or null when it cannot be measured. */
export async function measureInkRatio(doc: Document = document): Promise<number | null> {
  try {
    await doc.fonts.load(FONT, SAMPLE);
    const canvas = doc.createElement("canvas");
    canvas.width = 160;
    canvas.height = 28;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) return null;
    const dark = inkOf(context, 0, 255);
    const light = inkOf(context, 255, 0);
    return dark > 0 ? light / dark : null;
  } catch {
    return null;
  }
}

/** Marks the root `data-text-ink="even"` when this engine inks light and dark text alike. */
export async function initTextInk(root: HTMLElement = document.documentElement): Promise<void> {
  const ratio = await measureInkRatio(root.ownerDocument);
  if (ratio !== null && ratio < UNEVEN_INK_RATIO) root.setAttribute("data-text-ink", "even");
}
