// The routes the native side may ask the window to open: the frame and the MCP module both obey its
// "app:navigate", and neither may open more than this.
export const NAVIGABLE_ROUTES: readonly string[] = ["/mcp", "/yeni"];

/** Only these routes may be opened by an "app:navigate" of the native side. */
export function isNavigableRoute(route: unknown): route is string {
  return typeof route === "string" && NAVIGABLE_ROUTES.includes(route);
}
