import { afterEach, describe, expect, it, vi } from "vitest";
import { check, type DownloadEvent } from "./updater.ts";

function json(value: unknown) {
  return new Response(JSON.stringify(value), { status: 200, headers: { "Content-Type": "application/json" } });
}

const fire = (payload: unknown) =>
  window.dispatchEvent(new CustomEvent("korvane:event", { detail: { event: "framework:updater", payload } }));

describe("updater", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("gives null when no newer version is offered", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => json(null)));
    await expect(check()).resolves.toBeNull();
  });

  it("reports the progress of its own channel only, then stops listening", async () => {
    const calls: { url: string; body: unknown }[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: RequestInit) => {
        const body = JSON.parse(init.body as string) as { channel?: number };
        calls.push({ url, body });
        if (url.endsWith("updater/check"))
          return json({ rid: 3, version: "0.2.0", currentVersion: "0.1.0", date: "", body: "notes" });
        fire({ channel: 999, event: "Progress", data: { chunkLength: 5 } });
        fire({ channel: body.channel, event: "Started", data: { contentLength: null } });
        fire({ channel: body.channel, event: "Progress", data: { chunkLength: 10 } });
        fire({ channel: body.channel, event: "Finished", data: {} });
        return json(null);
      }),
    );
    const update = await check();
    expect(update?.version).toBe("0.2.0");
    const events: DownloadEvent[] = [];
    await update!.downloadAndInstall((e) => events.push(e));
    expect(events).toEqual([
      { event: "Started", data: {} },
      { event: "Progress", data: { chunkLength: 10 } },
      { event: "Finished" },
    ]);
    expect(calls[1]!.url).toBe("ipc://localhost/updater/download_and_install");
    expect(calls[1]!.body).toMatchObject({ rid: 3 });
    fire({ channel: (calls[1]!.body as { channel: number }).channel, event: "Finished", data: {} });
    expect(events).toHaveLength(3);
  });
});
