import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const native = vi.hoisted(() => ({
  mcpSettings: vi.fn(),
  mcpSetSettings: vi.fn(),
  traySetActivity: vi.fn(async () => null),
  handlers: {} as Record<string, (payload: unknown) => void>,
}));
vi.mock("./native", () => ({
  mcpSettings: native.mcpSettings,
  mcpSetSettings: native.mcpSetSettings,
  traySetActivity: native.traySetActivity,
  onMcpSettings: async (fn: (p: unknown) => void) => ((native.handlers["mcp:settings"] = fn), () => {}),
  onNavigate: async (fn: (p: unknown) => void) => ((native.handlers["app:navigate"] = fn), () => {}),
}));

import { startMcpSync } from "./sync";
import { appendActivity, getMcpSettings, resetMcpStoreForTests, subscribeMcpStore, updateMcpSettings, setMcpServerState } from "./store";

const local = { allowActions: true, enabled: true, port: 5000, showInMenuBar: true };

function setup() {
  const toaster = { error: vi.fn() };
  const navigate = vi.fn();
  const timers: (() => void)[] = [];
  const setTimer = vi.fn((fn: () => void) => void timers.push(fn));
  return { toaster, navigate, timers, setTimer, start: () => startMcpSync({ navigate, toaster, setTimer }) };
}

beforeEach(() => {
  window.__korvane = { desktop: true, dispatch: () => {} };
  localStorage.clear();
  resetMcpStoreForTests();
  for (const fn of [native.mcpSettings, native.mcpSetSettings, native.traySetActivity]) fn.mockReset();
  native.traySetActivity.mockResolvedValue(null);
});
afterEach(() => {
  delete window.__korvane;
});

describe("start-up settings exchange", () => {
  it("pushes the local copy when the native side has none; a refusal is retried once a second later and then shown", async () => {
    localStorage.setItem("korvane-mcp", JSON.stringify(local));
    native.mcpSettings.mockResolvedValue(null);
    native.mcpSetSettings.mockRejectedValue("Port 1024 ile 65535 arasında olmalı.");
    const { start, timers, setTimer, toaster } = setup();
    await start();
    expect(native.mcpSetSettings).toHaveBeenCalledWith(local);
    expect(setTimer).toHaveBeenCalledWith(expect.any(Function), 1000);
    expect(toaster.error).not.toHaveBeenCalled();
    timers[0]!();
    await vi.waitFor(() =>
      expect(toaster.error).toHaveBeenCalledWith("MCP ayarı kaydedilemedi", { description: "Port 1024 ile 65535 arasında olmalı." }),
    );
    expect(native.mcpSetSettings).toHaveBeenCalledTimes(2);
  });

  it("adopts the native copy and pushes nothing; later changes go out through the sink", async () => {
    native.mcpSettings.mockResolvedValue({ enabled: true, port: 80 });
    native.mcpSetSettings.mockResolvedValue(null);
    const { start } = setup();
    await start();
    expect(getMcpSettings()).toEqual({ allowActions: false, enabled: true, port: 41234, showInMenuBar: true });
    expect(native.mcpSetSettings).not.toHaveBeenCalled();
    updateMcpSettings({ allowActions: true });
    expect(native.mcpSetSettings).toHaveBeenCalledWith({ allowActions: true, enabled: true, port: 41234, showInMenuBar: true });
  });

  it("a refused mcp_settings leaves the local copy and still installs the listeners", async () => {
    localStorage.setItem("korvane-mcp", JSON.stringify(local));
    native.mcpSettings.mockRejectedValue("no");
    const { start, navigate } = setup();
    await start();
    expect(getMcpSettings()).toEqual(local);
    const listener = vi.fn();
    subscribeMcpStore(listener);
    native.handlers["mcp:settings"]!({ ...local });
    expect(listener).not.toHaveBeenCalled();
    native.handlers["mcp:settings"]!({ ...local, enabled: false });
    expect(getMcpSettings().enabled).toBe(false);
    for (const route of ["/mcp", "/ayarlar", "/yeni", 5]) native.handlers["app:navigate"]!(route);
    expect(navigate.mock.calls).toEqual([["/mcp"], ["/yeni"]]);
  });

  it("feeds the menu bar at once and on every new activity list only", async () => {
    native.mcpSettings.mockResolvedValue(null);
    native.mcpSetSettings.mockResolvedValue(null);
    await setup().start();
    expect(native.traySetActivity).toHaveBeenCalledTimes(1);
    setMcpServerState({ kind: "starting" });
    updateMcpSettings({ port: 5001 });
    expect(native.traySetActivity).toHaveBeenCalledTimes(1);
    appendActivity({ ok: true, result: "Tamam", summary: "s", at: new Date().toISOString(), id: "1-1", tool: "list_customers" });
    expect(native.traySetActivity).toHaveBeenLastCalledWith([
      expect.objectContaining({ title: "Müşterileri listele", company: null }),
    ]);
  });
});
