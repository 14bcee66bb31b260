// The application's one quit clean-up, shared by the "app:quit" listener and the window-close
// handler.
import { GibRunner } from "../portal/runner";
import { secretVault } from "../store";
import { createQuitCleanup } from "./quit";
import { importRuns } from "../import-run/registry";

export const quitCleanup = createQuitCleanup({
  flushSecrets: () => secretVault.flush(),
  cancelImports: () => importRuns.cancel(),
  quitPortal: () => GibRunner.quit(),
});
