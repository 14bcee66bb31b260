import { describe, expect, it, vi } from "vitest";
import { navigationOnlySync, startNativeSync } from "./native-sync";

describe("startNativeSync", () => {
  it("opens only the routes the native side may open", async () => {
    let emit: ((route: unknown) => void) | undefined;
    const navigate = vi.fn();
    const mcpSync = navigationOnlySync(async (handler) => void (emit = handler));
    await startNativeSync({ isDesktopApp: () => true, mcpSync }, navigate);
    for (const route of ["/ayarlar", "/mcp", "/faturalar/x", 5, "/yeni"]) emit!(route);
    expect(navigate.mock.calls).toEqual([["/mcp"], ["/yeni"]]);
  });

  it("passes a failure of the listener on, so that the start-up can show it", async () => {
    const mcpSync = navigationOnlySync(async () => Promise.reject(new Error("listen failed")));
    await expect(startNativeSync({ isDesktopApp: () => true, mcpSync }, () => {})).rejects.toThrow("listen failed");
  });

  it("does nothing outside the application", async () => {
    const mcpSync = vi.fn(async () => {});
    await startNativeSync({ isDesktopApp: () => false, mcpSync }, () => {});
    expect(mcpSync).not.toHaveBeenCalled();
  });
});
