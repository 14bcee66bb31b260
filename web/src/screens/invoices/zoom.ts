// The zoom rules of the invoice preview: the portal lays its page out 840 CSS pixels wide, and the
// preview scales that page between a quarter and four times its size.

export const PAGE_WIDTH = 840;
/** One A4 page at the portal's width: 840 × √2, rounded. */
export const MIN_PAGE_HEIGHT = 1188;
export const ZOOM_STEPS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4] as const;
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 4;
/** A factor this close to a step counts as being on it, so 0.3333 steps up to 0.5, not to 0.33. */
export const STEP_TOLERANCE = 0.005;

export type Zoom = "fit" | number;

export function clampZoom(factor: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, factor));
}

/** The factor at which the page fills the area's inner width, never enlarged past its own size. */
export function fitFactor(innerWidth: number): number {
  return clampZoom(Math.min(1, innerWidth / PAGE_WIDTH));
}

export function zoomInFrom(factor: number): number {
  return ZOOM_STEPS.find((step) => step > factor + STEP_TOLERANCE) ?? MAX_ZOOM;
}

export function zoomOutFrom(factor: number): number {
  return [...ZOOM_STEPS].reverse().find((step) => step < factor - STEP_TOLERANCE) ?? MIN_ZOOM;
}

const LINE_PIXELS = 16;
const WHEEL_LIMIT = 40;

/** The factor a ⌘/Ctrl wheel turn multiplies the zoom by: e^(−d/100), d in pixels and clamped to ±40. */
export function wheelZoomFactor(deltaY: number, deltaMode: number): number {
  const pixels = deltaMode === 1 ? deltaY * LINE_PIXELS : deltaMode === 2 ? deltaY * PAGE_WIDTH : deltaY;
  const clamped = Math.max(-WHEEL_LIMIT, Math.min(WHEEL_LIMIT, pixels));
  return Math.exp(-clamped / 100);
}

const percent = new Intl.NumberFormat("tr-TR", { style: "percent", maximumFractionDigits: 0 });

export function zoomPercentText(factor: number): string {
  return percent.format(factor);
}

/** The scroll offset that keeps the page point under `offset` (from the area's edge) in place across a zoom change. */
export function anchoredScroll(scroll: number, offset: number, from: number, to: number): number {
  return Math.max(0, ((scroll + offset) / from) * to - offset);
}
