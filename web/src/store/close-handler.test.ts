import { isDesktopApp } from "@korvane/framework";
import type { CloseRequestedEvent } from "@korvane/framework/window";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { registerCloseHandler, type CloseHandlerDeps } from "./close-handler";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: vi.fn() }));

function closeRequest() {
  let prevented = false;
  const event: CloseRequestedEvent = {
    preventDefault: () => {
      prevented = true;
    },
    get defaultPrevented() {
      return prevented;
    },
  };
  return event;
}

function setUp(answer: () => Promise<boolean>) {
  const steps: string[] = [];
  let handler: ((event: CloseRequestedEvent) => void | Promise<void>) | undefined;
  const deps: CloseHandlerDeps = {
    vault: { flush: async () => void steps.push("flush") },
    requestClose: async () => {
      steps.push("ask");
      return answer();
    },
    onCloseRequested: async (h) => {
      handler = h;
      return () => {};
    },
  };
  const cleanup = async () => void steps.push("cleanup");
  return { steps, deps, cleanup, close: async (event = closeRequest()) => (await handler!(event), event) };
}

beforeEach(() => {
  vi.mocked(isDesktopApp).mockReturnValue(true);
});

describe("registerCloseHandler", () => {
  it.each([
    ["the native side keeps running", async () => true, ["flush", "ask"], true],
    ["the window may close", async () => false, ["flush", "ask", "cleanup"], false],
    ["the question fails", () => Promise.reject("no answer"), ["flush", "ask", "cleanup"], false],
  ])("writes pending secrets first when %s", async (_name, answer, steps, prevented) => {
    const setup = setUp(answer);
    await registerCloseHandler(setup.cleanup, setup.deps);
    const event = await setup.close();
    expect(setup.steps).toEqual(steps);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it("installs nothing in a plain browser", async () => {
    vi.mocked(isDesktopApp).mockReturnValue(false);
    const setup = setUp(async () => false);
    const install = vi.spyOn(setup.deps, "onCloseRequested");
    await registerCloseHandler(setup.cleanup, setup.deps);
    expect(install).not.toHaveBeenCalled();
  });
});
