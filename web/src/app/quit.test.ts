import { afterEach, describe, expect, it, vi } from "vitest";
import { createQuitCleanup, listenAppQuit, QUIT_CLEANUP_TIMEOUT_MS } from "./quit";

afterEach(() => vi.useRealTimers());

function recorder() {
  const log: string[] = [];
  return {
    log,
    deps: {
      flushSecrets: async () => void log.push("flush"),
      cancelImports: () => void log.push("cancel import"),
      quitPortal: async () => void log.push("portal quit"),
    },
  };
}

describe("quit clean-up", () => {
  it("writes waiting secrets before anything else", async () => {
    const { log, deps } = recorder();
    await createQuitCleanup(deps)();
    expect(log).toEqual(["flush", "cancel import", "portal quit"]);
  });

  it("goes on past failing steps and never fails", async () => {
    const { log, deps } = recorder();
    const cleanup = createQuitCleanup({
      ...deps,
      flushSecrets: async () => Promise.reject(new Error("keyring gone")),
      cancelImports: () => {
        throw new Error("no import");
      },
    });
    await expect(cleanup()).resolves.toBeUndefined();
    expect(log).toEqual(["portal quit"]);
  });

  it("ends after the time-out while a portal logout hangs, and quit_ready follows", async () => {
    vi.useFakeTimers();
    const { log, deps } = recorder();
    const cleanup = createQuitCleanup({ ...deps, quitPortal: () => new Promise<void>(() => {}) });
    let onQuit: (() => void) | undefined;
    await listenAppQuit({
      isDesktopApp: () => true,
      listen: async (_event, handler) => void (onQuit = handler),
      cleanup,
      quitReady: async () => void log.push("quit_ready"),
    });
    onQuit!();
    await vi.advanceTimersByTimeAsync(QUIT_CLEANUP_TIMEOUT_MS - 1);
    expect(log).toEqual(["flush", "cancel import"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(log).toEqual(["flush", "cancel import", "quit_ready"]);
  });

  it("ignores a failing quit_ready and subscribes only inside the application", async () => {
    const listen = vi.fn(async (_event: "app:quit", handler: () => void) => handler());
    const quitReady = vi.fn(async () => Promise.reject(new Error("gone")));
    await listenAppQuit({ isDesktopApp: () => false, listen, cleanup: async () => {}, quitReady });
    expect(listen).not.toHaveBeenCalled();
    await listenAppQuit({ isDesktopApp: () => true, listen, cleanup: async () => {}, quitReady });
    await vi.waitFor(() => expect(quitReady).toHaveBeenCalledTimes(1));
  });
});
