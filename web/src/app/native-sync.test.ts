import { describe, expect, it, vi } from "vitest";
import { NO_MCP_SYNC, startNativeSync, type NativeSyncDeps } from "./native-sync";

function deps(overrides: Partial<NativeSyncDeps> = {}) {
  let handler: ((route: unknown) => void) | undefined;
  const full: NativeSyncDeps = {
    isDesktopApp: () => true,
    mcp: NO_MCP_SYNC,
    listenNavigate: async (h) => void (handler = h),
    ...overrides,
  };
  return { deps: full, emit: (route: unknown) => handler?.(route) };
}

describe("startNativeSync", () => {
  it("opens only the routes the native side may open", async () => {
    const navigate = vi.fn();
    const { deps: d, emit } = deps();
    await startNativeSync(d, navigate);
    for (const route of ["/ayarlar", "/mcp", "/faturalar/x", 5, "/yeni"]) emit(route);
    expect(navigate.mock.calls).toEqual([["/mcp"], ["/yeni"]]);
  });

  it("still listens for routes and starts the feed when the settings exchange fails, then reports it", async () => {
    const navigate = vi.fn();
    const startActivityFeed = vi.fn();
    const { deps: d, emit } = deps({
      mcp: { syncSettings: async () => Promise.reject(new Error("mcp_settings failed")), startActivityFeed },
    });
    await expect(startNativeSync(d, navigate)).rejects.toThrow("mcp_settings failed");
    emit("/mcp");
    expect(navigate).toHaveBeenCalledWith("/mcp");
    expect(startActivityFeed).toHaveBeenCalledOnce();
  });

  it("does nothing outside the application", async () => {
    const listenNavigate = vi.fn(async () => {});
    const syncSettings = vi.fn(async () => {});
    await startNativeSync(
      { isDesktopApp: () => false, listenNavigate, mcp: { syncSettings, startActivityFeed: () => {} } },
      () => {},
    );
    expect(listenNavigate).not.toHaveBeenCalled();
    expect(syncSettings).not.toHaveBeenCalled();
  });
});
