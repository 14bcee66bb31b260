import { invoke, isDesktopApp } from "@korvane/framework";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { saveFile } from "./save-file";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: vi.fn() }));

const invokeMock = vi.mocked(invoke);
const desktop = vi.mocked(isDesktopApp);

beforeEach(() => {
  invokeMock.mockReset();
  desktop.mockReset();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("saveFile", () => {
  it("inside the app saves through the native command and names the file actually used", async () => {
    desktop.mockReturnValue(true);
    invokeMock.mockResolvedValue("/home/u/İndirilenler/Fatura (3).pdf");
    const saved = await saveFile(new Blob([new Uint8Array([37, 80, 68, 70])]), "Fatura.pdf");
    expect(saved).toEqual({ name: "Fatura (3).pdf", path: "/home/u/İndirilenler/Fatura (3).pdf" });
    const [command, body] = invokeMock.mock.calls[0] ?? [];
    expect(command).toBe("save_download");
    expect(Array.from(body as Uint8Array)).toEqual([37, 80, 68, 70]);
  });

  it("inside the app lets the Turkish failure through", async () => {
    desktop.mockReturnValue(true);
    invokeMock.mockRejectedValue("No space left on device (os error 28)");
    await expect(saveFile(new Blob(["x"]), "a.zip")).rejects.toThrow(
      "Dosya İndirilenler klasörüne kaydedilemedi. Tekrar dene.",
    );
  });

  it("in a plain browser hands the file to a temporary link download", async () => {
    desktop.mockReturnValue(false);
    const create = vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:korvane/1");
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const clicked: { href: string; download: string; attached: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download, attached: this.isConnected });
    });
    const blob = new Blob(["x"]);

    const saved = await saveFile(blob, "Fatura-Şubat.pdf");

    expect(saved).toEqual({ name: "Fatura-Şubat.pdf", path: null });
    expect(create).toHaveBeenCalledWith(blob);
    expect(clicked).toEqual([{ href: "blob:korvane/1", download: "Fatura-Şubat.pdf", attached: true }]);
    expect(document.querySelector("a")).toBeNull();
    expect(revoke).toHaveBeenCalledWith("blob:korvane/1");
    expect(invokeMock).not.toHaveBeenCalled();
  });
});
