// The start-up exchange with the native side: the MCP settings and the activity feed (owned by the
// MCP module and handed in), and the routes the native side asks the window to open.
import { isNavigableRoute } from "./nav";

/** The MCP steps of the start-up; the MCP module provides them. */
export interface McpStartupSync {
  /** Reads the native settings, adopts or pushes them, and keeps both sides in step from then on. */
  syncSettings(): Promise<void>;
  /** Sends the newest agent actions to the menu-bar menu now and after every change. */
  startActivityFeed(): void;
}

export interface NativeSyncDeps {
  isDesktopApp(): boolean;
  mcp: McpStartupSync;
  listenNavigate(handler: (route: unknown) => void): Promise<unknown>;
}

/** Until the MCP module is wired in, the start-up has no MCP part. */
export const NO_MCP_SYNC: McpStartupSync = {
  syncSettings: async () => {},
  startActivityFeed: () => {},
};

export async function startNativeSync(deps: NativeSyncDeps, navigate: (path: string) => void): Promise<void> {
  if (!deps.isDesktopApp()) return;
  // The navigation listener does not wait on the settings: a failed exchange must not leave the
  // menu-bar items that open a screen dead.
  const failures: unknown[] = [];
  await deps.mcp.syncSettings().catch((error: unknown) => void failures.push(error));
  await deps
    .listenNavigate((route) => {
      if (isNavigableRoute(route)) navigate(route);
    })
    .catch((error: unknown) => void failures.push(error));
  try {
    deps.mcp.startActivityFeed();
  } catch (error) {
    failures.push(error);
  }
  if (failures.length > 0) throw failures[0];
}
