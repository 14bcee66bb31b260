import { describe, expect, it } from "vitest";
import { createHttpFetch, type InvokeFn } from "./http";

function fakeFacility(chunks: string[], headers: [string, string][] = []) {
  const calls: [string, unknown][] = [];
  let pending: ((v: unknown) => void) | undefined;
  const invoke: InvokeFn = async <T,>(command: string, args?: unknown) => {
    calls.push([command, args]);
    switch (command) {
      case "http/fetch":
        return 7 as T;
      case "http/fetch_send":
        return { status: 200, statusText: "OK", url: "https://x/", headers } as T;
      case "http/fetch_read_body": {
        const next = chunks.shift();
        if (next === "hang") return new Promise<T>((resolve) => (pending = resolve as (v: unknown) => void));
        return new TextEncoder().encode(next ?? "") as T;
      }
      default:
        pending?.(new Uint8Array());
        return null as T;
    }
  };
  return { invoke, calls };
}

describe("framework fetch", () => {
  it("passes headers as given and keeps every set-cookie apart", async () => {
    const { invoke, calls } = fakeFacility(["ab", "ç"], [["Set-Cookie", "A=1; Path=/"], ["set-cookie", "B=2"], ["X", "y"]]);
    const response = await createHttpFetch(invoke)("https://x/", {
      method: "post",
      headers: { cookie: "A=0", Referer: "https://x/r" },
      body: "a=1",
    });
    expect(calls[0]).toEqual([
      "http/fetch",
      { url: "https://x/", method: "POST", headers: [["cookie", "A=0"], ["Referer", "https://x/r"]], body: "a=1" },
    ]);
    expect(response.headers.getSetCookie()).toEqual(["A=1; Path=/", "B=2"]);
    expect(response.ok).toBe(true);
    expect(await response.text()).toBe("abç");
    expect(calls.map(([c]) => c)).toEqual(["http/fetch", "http/fetch_send", "http/fetch_read_body", "http/fetch_read_body", "http/fetch_read_body"]);
  });

  it("cancels the native request and rejects with the abort reason", async () => {
    const { invoke, calls } = fakeFacility(["hang"]);
    const controller = new AbortController();
    const response = await createHttpFetch(invoke)("https://x/", { signal: controller.signal });
    const reading = response.arrayBuffer();
    const reason = new DOMException("stop", "AbortError");
    controller.abort(reason);
    await expect(reading).rejects.toBe(reason);
    expect(calls.map(([c]) => c)).toContain("http/fetch_cancel");
    expect(calls.map(([c]) => c)).toContain("http/fetch_cancel_body");
  });
});
