import { invoke, isDesktopApp } from "@korvane/framework";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { encodeFileNameHeader, htmlToPdf, saveDownload } from "./documents";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: vi.fn() }));

const invokeMock = vi.mocked(invoke);
const desktop = vi.mocked(isDesktopApp);

beforeEach(() => {
  invokeMock.mockReset();
  desktop.mockReset().mockReturnValue(true);
});

function decodeHeader(value: string): string {
  return new TextDecoder().decode(Uint8Array.from(atob(value), (c) => c.charCodeAt(0)));
}

describe("encodeFileNameHeader", () => {
  it.each([
    ["a.pdf", "YS5wZGY="],
    ["Fatura-Şubat 2026.pdf", null],
    ["İĞÜŞÖÇ ığüşöç.zip", null],
    ["", ""],
  ])("carries %j as Base64 of its UTF-8 bytes", (name, expected) => {
    const header = encodeFileNameHeader(name);
    if (expected !== null) expect(header).toBe(expected);
    expect(header).toMatch(/^[A-Za-z0-9+/]*={0,2}$/);
    expect(header.length % 4).toBe(0);
    expect(decodeHeader(header)).toBe(name);
  });
});

describe("htmlToPdf", () => {
  it("returns the bytes of the command", async () => {
    const pdf = new Uint8Array([0x25, 0x50, 0x44, 0x46]);
    invokeMock.mockResolvedValue(pdf);
    await expect(htmlToPdf("<html></html>")).resolves.toBe(pdf);
    expect(invokeMock).toHaveBeenCalledWith("html_to_pdf", { html: "<html></html>" });
  });

  it("refuses outside the app without calling anything", async () => {
    desktop.mockReturnValue(false);
    await expect(htmlToPdf("<p/>")).rejects.toThrow("e-Arşiv PDF yalnızca uygulamada oluşturulur.");
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it("replaces a native failure and keeps it as the cause", async () => {
    invokeMock.mockRejectedValue("PDF rendering timed out");
    const error = await htmlToPdf("<p/>").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("e-Arşiv PDF oluşturulamadı. Tekrar dene.");
    expect((error as Error).cause).toBe("PDF rendering timed out");
  });
});

describe("saveDownload", () => {
  it("sends the raw bytes with the encoded name and returns the path", async () => {
    invokeMock.mockResolvedValue("/home/u/Downloads/Fatura-Şubat (2).pdf");
    const bytes = new Uint8Array([1, 2, 3]);
    await expect(saveDownload(bytes, "Fatura-Şubat.pdf")).resolves.toBe("/home/u/Downloads/Fatura-Şubat (2).pdf");
    expect(invokeMock).toHaveBeenCalledWith("save_download", bytes, {
      headers: { "x-file-name": encodeFileNameHeader("Fatura-Şubat.pdf") },
    });
  });

  it("replaces any native failure with the Turkish text", async () => {
    invokeMock.mockRejectedValue('not a plain file name: "a/b"');
    const error = await saveDownload(new Uint8Array(), "a/b").catch((e: unknown) => e);
    expect((error as Error).message).toBe("Dosya İndirilenler klasörüne kaydedilemedi. Tekrar dene.");
    expect((error as Error).cause).toBe('not a plain file name: "a/b"');
  });
});
