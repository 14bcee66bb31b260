import { describe, expect, it, vi } from "vitest";
import type { DownloadEvent } from "@korvane/framework/updater";
import { installUpdateWithProgress } from "./updates";

function fakeUpdate(events: DownloadEvent[]) {
  return {
    version: "1.2.0",
    downloadAndInstall: async (onEvent?: (event: DownloadEvent) => void) => events.forEach((e) => onEvent?.(e)),
  };
}

describe("installUpdateWithProgress", () => {
  it("reports the share received, capped at 1, then restarts", async () => {
    const seen: (number | null)[] = [];
    const restart = vi.fn(async () => {});
    const update = fakeUpdate([
      { event: "Started", data: { contentLength: 200 } },
      { event: "Progress", data: { chunkLength: 50 } },
      { event: "Progress", data: { chunkLength: 150 } },
      { event: "Progress", data: { chunkLength: 10 } },
      { event: "Finished" },
    ]);
    await installUpdateWithProgress(update, (share) => seen.push(share), restart);
    expect(seen).toEqual([0, 0.25, 1, 1]);
    expect(restart).toHaveBeenCalledOnce();
  });

  it("reports no share when the server announced no length", async () => {
    const seen: (number | null)[] = [];
    const update = fakeUpdate([{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 5 } }]);
    await installUpdateWithProgress(update, (share) => seen.push(share), async () => {});
    expect(seen).toEqual([null, null]);
  });

  it("does not restart when the install fails", async () => {
    const restart = vi.fn(async () => {});
    const update = { version: "1", downloadAndInstall: async () => Promise.reject(new Error("signature")) };
    await expect(installUpdateWithProgress(update, undefined, restart)).rejects.toThrow("signature");
    expect(restart).not.toHaveBeenCalled();
  });
});

describe("runUpdateCheck", () => {
  it("asks once per page load and offers the update in a lasting toast", async () => {
    const { toast } = await import("@korvane/ui");
    const shown = vi.spyOn(toast, "message").mockImplementation(() => "update");
    const { runUpdateCheck, UPDATE_TOAST_ID } = await import("./updates");
    const check = vi.fn(async () => fakeUpdate([]));
    await runUpdateCheck(check);
    await runUpdateCheck(check);
    expect(check).toHaveBeenCalledOnce();
    expect(shown).toHaveBeenCalledWith(
      "Yeni sürüm var: 1.2.0",
      expect.objectContaining({ id: UPDATE_TOAST_ID, description: "Yüklendikten sonra Korvane yeniden başlar.", duration: Infinity }),
    );
  });
});
