// The start-up exchange with the native side. Its steps (the MCP settings mirror, the routes the
// native side asks the window to open, the activity feed of the menu-bar menu) belong to the MCP
// module, which hands them in as one function.
import { isNavigableRoute } from "../native/navigate";

export interface McpSyncDeps {
  navigate(route: string): void;
}

/** Runs the start-up steps; resolves once the settings exchange is over and the listeners are in. */
export type McpStartupSync = (deps: McpSyncDeps) => Promise<void>;

/** Until the MCP module is wired in: only the routes the native side asks to open. */
export function navigationOnlySync(
  listenNavigate: (handler: (route: unknown) => void) => Promise<unknown>,
): McpStartupSync {
  return async ({ navigate }) => {
    await listenNavigate((route) => {
      if (isNavigableRoute(route)) navigate(route);
    });
  };
}

export interface NativeSyncDeps {
  isDesktopApp(): boolean;
  mcpSync: McpStartupSync;
}

export async function startNativeSync(deps: NativeSyncDeps, navigate: (path: string) => void): Promise<void> {
  if (!deps.isDesktopApp()) return;
  await deps.mcpSync({ navigate });
}
