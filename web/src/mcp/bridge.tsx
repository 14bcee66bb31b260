// Starts and stops the native MCP server as the settings say, runs every call the server hands
// over and answers it. Renders nothing.
import { isDesktopApp } from "@korvane/framework";
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { gibErrorText } from "../portal/catalog";
import { useStore } from "../store";
import { getMcpBridgeHost } from "./host";
import { mcpRespond, mcpStart, mcpStop, onToolCall, onToolCancel, type ToolCall } from "./native";
import { createToolState, signingToastId, type ToolState } from "./state";
import { appendActivity, redactToolInput, setMcpServerState, useMcpSettings } from "./store";

export const TOOL_CALL_TIMEOUT_MS = 45_000;

type Runtime = typeof import("./runtime");
let runtime: Promise<Runtime> | undefined;

/** The tool module, fetched once; a failed fetch is tried again at the next use. */
export function loadMcpRuntime(): Promise<Runtime> {
  runtime ??= import("./runtime").catch((error: unknown) => {
    runtime = undefined;
    throw error;
  });
  return runtime;
}

export function McpBridge() {
  const host = getMcpBridgeHost() ?? {};
  const store = useStore();
  const queryClient = useQueryClient();
  const { allowActions, enabled, port } = useMcpSettings();

  const storeRef = useRef(store);
  storeRef.current = store;
  const allowRef = useRef(allowActions);
  const stateRef = useRef<ToolState | undefined>(undefined);
  const partsRef = useRef({ host, queryClient });
  partsRef.current = { host, queryClient };

  useEffect(() => {
    allowRef.current = allowActions;
    if (!allowActions) stateRef.current?.signing.endAll("cancelled");
  }, [allowActions]);

  useEffect(() => {
    if (!isDesktopApp()) return;
    if (!enabled) {
      setMcpServerState({ kind: "off" });
      void mcpStop().catch(() => {});
      return;
    }
    let cleaned = false;
    const state = createToolState({ onSigningEnd: (operation) => toast.dismiss(signingToastId(operation.id)) });
    stateRef.current = state;
    const running = new Map<number, AbortController>();
    const unlisteners: (() => void)[] = [];
    setMcpServerState({ kind: "starting" });

    async function handleCall(call: ToolCall) {
      const controller = new AbortController();
      running.set(call.id, controller);
      // A timeout, not a cancel: the tool then answers at once with what it knows.
      const timer = setTimeout(() => controller.abort(new DOMException("deadline", "TimeoutError")), TOOL_CALL_TIMEOUT_MS);
      try {
        const tools = await loadMcpRuntime();
        const liveStore = storeRef.current;
        const { host: currentHost, queryClient: cache } = partsRef.current;
        const context = tools.buildToolContext(
          { ...currentHost, queryClient: cache, liveStore: () => storeRef.current },
          {
            store: liveStore,
            state,
            companyId: liveStore.activeEntityId,
            actionsAllowed: () => allowRef.current,
          },
        );
        const { activity, result } = await tools.runMcpTool(context, call.name, call.arguments, controller.signal);
        const input = redactToolInput(call.arguments);
        appendActivity({
          ...activity,
          at: new Date().toISOString(),
          id: `${Date.now()}-${call.id}`,
          ...(input !== undefined ? { input } : {}),
          tool: call.name,
        });
        await mcpRespond(call.id, result);
      } catch {
        // Dropped: the native side's deadline answers the agent.
      } finally {
        clearTimeout(timer);
        running.delete(call.id);
      }
    }

    void (async () => {
      try {
        const tools = await loadMcpRuntime();
        unlisteners.push(await onToolCall((call) => void handleCall(call)));
        unlisteners.push(await onToolCancel((id) => running.get(id)?.abort()));
        if (cleaned) {
          for (const unlisten of unlisteners.splice(0)) unlisten();
          return;
        }
        const status = await mcpStart(port, tools.mcpToolList());
        if (!cleaned) setMcpServerState({ kind: "running", port: typeof status?.port === "number" ? status.port : port });
      } catch (error) {
        if (!cleaned) setMcpServerState({ kind: "failed", message: gibErrorText(error) });
      }
    })();

    return () => {
      cleaned = true;
      for (const unlisten of unlisteners.splice(0)) unlisten();
      for (const controller of running.values()) controller.abort();
      state.dispose();
      if (stateRef.current === state) stateRef.current = undefined;
    };
  }, [enabled, port]);

  return null;
}
