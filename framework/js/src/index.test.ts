import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, isDesktopApp, listen } from "./index.ts";

function answer(body: BodyInit, status: number, type: string) {
  return new Response(body, { status, headers: { "Content-Type": type } });
}

describe("invoke", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["a JSON answer is decoded", answer('{"a":1}', 200, "application/json"), { a: 1 }],
    ["a raw answer is a byte array", answer(new Uint8Array([1, 2, 3]), 200, "application/octet-stream"), new Uint8Array([1, 2, 3])],
  ])("%s", async (_name, response, expected) => {
    vi.stubGlobal("fetch", vi.fn(async () => response));
    await expect(invoke("x")).resolves.toEqual(expected);
  });

  it("rejects with the native error text", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => answer("Port 1024 ile 65535 arasında olmalı.", 400, "text/plain")));
    await expect(invoke("mcp_set_settings", {})).rejects.toBe("Port 1024 ile 65535 arasında olmalı.");
  });

  it("posts JSON arguments and raw bytes with their headers", async () => {
    const fetch = vi.fn(async (_url: string, _init: RequestInit) => answer("null", 200, "application/json"));
    vi.stubGlobal("fetch", fetch);
    await invoke("vault_write", { json: "{}" });
    await invoke("save_download", new Uint8Array([7]), { headers: { "x-file-name": "YQ==" } });
    expect(fetch.mock.calls[0]![0]).toBe("ipc://localhost/vault_write");
    expect(fetch.mock.calls[0]![1].body).toBe('{"json":"{}"}');
    const raw = fetch.mock.calls[1]![1];
    expect((raw.headers as Record<string, string>)["Content-Type"]).toBe("application/octet-stream");
    expect((raw.headers as Record<string, string>)["x-file-name"]).toBe("YQ==");
    expect(raw.body).toEqual(new Uint8Array([7]));
  });
});

describe("listen", () => {
  it("delivers only its own event until unsubscribed", async () => {
    expect(isDesktopApp()).toBe(false);
    const seen: unknown[] = [];
    const stop = await listen<string>("app:navigate", (e) => seen.push(e.payload));
    const fire = (event: string, payload: unknown) =>
      window.dispatchEvent(new CustomEvent("korvane:event", { detail: { event, payload } }));
    fire("app:navigate", "/mcp");
    fire("app:quit", null);
    stop();
    fire("app:navigate", "/yeni");
    expect(seen).toEqual(["/mcp"]);
  });
});
