// What closing the window does: pending secrets are written first; then the native side either
// takes the close over (the program keeps running hidden, for MCP) or the quit clean-up runs and
// the window closes.
import { isDesktopApp, type UnlistenFn } from "@korvane/framework";
import { currentWindow } from "@korvane/framework/window";
import { requestWindowClose } from "../native/commands.ts";
import { secretVault } from "./secret-vault.ts";
import type { SecretVault } from "./types.ts";

export interface CloseHandlerDeps {
  vault: Pick<SecretVault, "flush">;
  requestClose: () => Promise<boolean>;
  onCloseRequested: typeof currentWindow.onCloseRequested;
}

const appDeps: CloseHandlerDeps = {
  vault: secretVault,
  requestClose: requestWindowClose,
  onCloseRequested: (handler) => currentWindow.onCloseRequested(handler),
};

/** Installs the window's close handler, inside the application only. */
export async function registerCloseHandler(
  cleanup: () => Promise<void>,
  deps: CloseHandlerDeps = appDeps,
): Promise<UnlistenFn> {
  if (!isDesktopApp()) return () => {};
  return deps.onCloseRequested(async (event) => {
    await deps.vault.flush();
    let takenOver = false;
    try {
      takenOver = await deps.requestClose();
    } catch {
      takenOver = false;
    }
    if (takenOver) event.preventDefault();
    else await cleanup();
  });
}
