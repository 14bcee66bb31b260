import { describe, expect, it, vi } from "vitest";
import type { StartupProblem } from "./root";
import { RATE_DAY_STORAGE_KEY, STARTUP_STEP_NAMES, startApp, type StartupSteps } from "./startup";

function steps(overrides: Partial<StartupSteps> = {}) {
  const log: string[] = [];
  const rendered: StartupProblem[][] = [];
  localStorage.setItem(RATE_DAY_STORAGE_KEY, "1");
  const all: StartupSteps = {
    applyLook: () => void log.push("look"),
    registerCloseHandler: async () => void log.push("close handler"),
    listenAppQuit: async () => void log.push("quit listener"),
    endLeftovers: async () => void log.push("leftovers"),
    storage: () => localStorage,
    prepareRender: () => void log.push("prepare render"),
    startNativeSync: async () => void log.push("native sync"),
    render: (problems) => {
      log.push("render");
      rendered.push(problems);
    },
    ...overrides,
  };
  return { all, log, rendered };
}

const fail = (text: string) => async () => Promise.reject(new Error(text));

describe("start-up", () => {
  it("runs its steps in order, renders last, and drops the old rate key", async () => {
    const { all, log, rendered } = steps();
    await startApp(all);
    expect(log).toEqual(["look", "close handler", "quit listener", "leftovers", "prepare render", "native sync", "render"]);
    expect(rendered).toEqual([[]]);
    expect(localStorage.getItem(RATE_DAY_STORAGE_KEY)).toBeNull();
  });

  it.each([
    ["the close handler", { registerCloseHandler: fail("no window") }, STARTUP_STEP_NAMES.close, "no window"],
    ["the quit listener", { listenAppQuit: fail("listen failed") }, STARTUP_STEP_NAMES.quit, "listen failed"],
    ["the native sync", { startNativeSync: fail("mcp_settings failed") }, STARTUP_STEP_NAMES.native, "mcp_settings failed"],
  ])("renders all the same when %s fails, and names the failure", async (_name, override, step, message) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { all, rendered } = steps(override);
    await startApp(all);
    expect(rendered).toHaveLength(1);
    expect(rendered[0]!.map((p) => [p.step, (p.error as Error).message])).toEqual([[step, message]]);
  });

  it("is not held up by the leftover logout, a throwing look or preparation, or a storage that refuses", async () => {
    const { all, rendered } = steps({
      applyLook: () => {
        throw new Error("no storage");
      },
      prepareRender: () => {
        throw new Error("no vault");
      },
      endLeftovers: () => new Promise(() => {}),
      storage: () => {
        throw new Error("denied");
      },
    });
    await startApp(all);
    expect(rendered).toEqual([[]]);
  });
});
