// The clean-up before the program quits or its window closes: passwords typed a moment ago are
// written to the keyring first, then the import scan stops and the portal session is logged out.
// All of it ends within QUIT_CLEANUP_TIMEOUT_MS, well inside the 3 s the native side waits.

export const QUIT_CLEANUP_TIMEOUT_MS = 2000;

export interface QuitCleanupDeps {
  /** Writes secrets still waiting for their delayed write; never fails. */
  flushSecrets(): Promise<void>;
  /** Stops a running import scan. */
  cancelImports(): void;
  /** Fails queued portal jobs and logs the open session out. */
  quitPortal(): Promise<void>;
  timeoutMs?: number;
}

export interface AppQuitDeps {
  isDesktopApp(): boolean;
  listen(event: "app:quit", handler: () => void): Promise<unknown>;
  cleanup(): Promise<void>;
  quitReady(): Promise<unknown>;
}

const swallow = (run: () => Promise<unknown>): Promise<void> =>
  Promise.resolve()
    .then(run)
    .then(
      () => undefined,
      () => undefined,
    );

/** Runs the clean-up; never fails and never takes longer than the time-out. */
export function createQuitCleanup(deps: QuitCleanupDeps): () => Promise<void> {
  return async () => {
    const timeoutMs = deps.timeoutMs ?? QUIT_CLEANUP_TIMEOUT_MS;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const deadline = new Promise<void>((resolve) => (timer = setTimeout(resolve, timeoutMs)));
    const steps = (async () => {
      await swallow(deps.flushSecrets);
      await swallow(async () => deps.cancelImports());
      await swallow(deps.quitPortal);
    })();
    try {
      await Promise.race([steps, deadline]);
    } finally {
      clearTimeout(timer);
    }
  };
}

/** Answers every "app:quit" with the clean-up and then quit_ready, inside the application only. */
export async function listenAppQuit(deps: AppQuitDeps): Promise<void> {
  if (!deps.isDesktopApp()) return;
  await deps.listen("app:quit", () => {
    void (async () => {
      await deps.cleanup();
      await swallow(deps.quitReady);
    })();
  });
}
