import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({
  order: [] as string[],
  handlers: {} as Record<string, (payload: never) => void>,
  respond: vi.fn(async (..._args: unknown[]) => null),
  start: vi.fn(async (port: number, _tools: unknown[]) => ({ running: true, port: port + 1 })),
  stop: vi.fn(async () => null),
  runs: [] as { name: string; signal: AbortSignal; finish: () => void }[],
}));

vi.mock("./native", () => ({
  mcpStart: (port: number, tools: unknown[]) => (calls.order.push("start"), calls.start(port, tools)),
  mcpStop: () => (calls.order.push("stop"), calls.stop()),
  mcpRespond: (id: number, result: unknown) => calls.respond(id, result),
  onToolCall: async (fn: never) => (calls.order.push("listen:call"), (calls.handlers.call = fn), () => delete calls.handlers.call),
  onToolCancel: async (fn: never) => (calls.order.push("listen:cancel"), (calls.handlers.cancel = fn), () => delete calls.handlers.cancel),
}));

// The tool module stands in with one tool that runs until the test lets it finish or its signal aborts.
vi.mock("./runtime", () => ({
  mcpToolList: () => [{ name: "list_customers" }],
  buildToolContext: (_parts: unknown, input: { companyId: string }) => ({ companyId: input.companyId }),
  runMcpTool: (context: { companyId: string }, name: string, _args: unknown, signal: AbortSignal) =>
    new Promise((resolve) => {
      const finish = () =>
        resolve({
          activity: { company: context.companyId, ok: !signal.aborted, result: signal.aborted ? "Hata" : "3 müşteri", summary: "Müşterileri listele" },
          result: { content: [{ type: "text", text: signal.aborted ? "aborted" : "done" }] },
        });
      calls.runs.push({ name, signal, finish });
      signal.addEventListener("abort", finish);
    }),
}));

vi.mock("../store", () => ({ useStore: () => store }));

import { McpBridge } from "./bridge";
import { setMcpBridgeHost } from "./host";
import { getActivity, getMcpServerState, resetMcpStoreForTests, updateMcpSettings } from "./store";

const store = vi.hoisted(() => ({ entities: [], activeEntityId: "c1", hasCredentialsFor: () => true, getCredentials: async () => ({ username: "", password: "" }), updateEntity: () => {}, newId: () => "n" }));

function mount() {
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <McpBridge />
    </QueryClientProvider>,
  );
}
const flush = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

beforeEach(() => {
  window.__korvane = { desktop: true, dispatch: () => {} };
  localStorage.clear();
  resetMcpStoreForTests();
  calls.order.length = 0;
  calls.runs.length = 0;
  calls.respond.mockClear();
  setMcpBridgeHost({});
});
afterEach(() => {
  delete window.__korvane;
});

describe("McpBridge", () => {
  it("listens before it starts the server, answers each call once and logs it with masked arguments", async () => {
    updateMcpSettings({ enabled: true, port: 5000 });
    mount();
    await flush();
    expect(calls.order).toEqual(["listen:call", "listen:cancel", "start"]);
    expect(calls.start).toHaveBeenLastCalledWith(5000, [{ name: "list_customers" }]);
    expect(getMcpServerState()).toEqual({ kind: "running", port: 5001 });

    calls.handlers.call!({ id: 7, name: "list_customers", arguments: { query: "a", token: "gizli" } } as never);
    await flush();
    calls.runs[0]!.finish();
    await flush();
    expect(calls.respond).toHaveBeenCalledWith(7, { content: [{ type: "text", text: "done" }] });
    const [row] = getActivity();
    expect(row).toMatchObject({ company: "c1", ok: true, result: "3 müşteri", summary: "Müşterileri listele", tool: "list_customers" });
    expect(row!.id).toMatch(/^\d+-7$/u);
    expect(row!.input).toBe('{\n  "query": "a",\n  "token": "••••••"\n}');
  });

  it("a cancelled call still gets its row and its answer", async () => {
    updateMcpSettings({ enabled: true });
    mount();
    await flush();
    calls.handlers.call!({ id: 8, name: "list_customers" } as never);
    await flush();
    calls.handlers.cancel!(8 as never);
    await flush();
    expect(calls.runs[0]!.signal.aborted).toBe(true);
    expect(calls.respond).toHaveBeenCalledWith(8, { content: [{ type: "text", text: "aborted" }] });
    expect(getActivity()[0]).toMatchObject({ ok: false, tool: "list_customers" });
    expect(getActivity()[0]!.input).toBeUndefined();
  });

  it("switching MCP off aborts the running call, stops the server and reads off", async () => {
    updateMcpSettings({ enabled: true });
    mount();
    await flush();
    calls.handlers.call!({ id: 9, name: "list_customers", arguments: {} } as never);
    await flush();
    act(() => updateMcpSettings({ enabled: false }));
    await flush();
    expect(calls.runs[0]!.signal.aborted).toBe(true);
    expect(calls.order.at(-1)).toBe("stop");
    expect(getMcpServerState()).toEqual({ kind: "off" });
    expect(calls.handlers.call).toBeUndefined();
  });

  it("runs the same in a hidden window, where no animation frame ever comes", async () => {
    const frame = vi.fn(() => 0);
    vi.stubGlobal("requestAnimationFrame", frame);
    Object.defineProperty(document, "visibilityState", { configurable: true, value: "hidden" });
    try {
      updateMcpSettings({ enabled: true });
      mount();
      await flush();
      calls.handlers.call!({ id: 10, name: "list_customers", arguments: {} } as never);
      await flush();
      calls.runs[0]!.finish();
      await flush();
      expect(calls.respond).toHaveBeenCalledWith(10, expect.anything());
      expect(frame).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
      delete (document as { visibilityState?: string }).visibilityState;
    }
  });

  it("a refused start reads failed with the native sentence", async () => {
    calls.start.mockRejectedValueOnce("Port 41234 kullanımda.");
    updateMcpSettings({ enabled: true });
    mount();
    await flush();
    expect(getMcpServerState()).toEqual({ kind: "failed", message: "Port 41234 kullanımda." });
  });
});
