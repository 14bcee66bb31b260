import { openPath, revealItemInDir } from "@korvane/framework/app";
import { Toaster } from "@korvane/ui";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { OPEN_FAILED, REVEAL_FAILED, showProgressToast, showSavedToast } from "./toasts.tsx";

vi.mock("@korvane/framework/app", () => ({ openPath: vi.fn(), revealItemInDir: vi.fn() }));

const open = vi.mocked(openPath);
const reveal = vi.mocked(revealItemInDir);
const NAME = "e-Arsiv-Fatura-2025-03-05-Acme-Yazılım-Örnek-Ltd-Şti-GIB2025000000007.pdf";

afterEach(() => {
  cleanup();
  open.mockReset();
  reveal.mockReset();
});

async function savedToast(path: string | null) {
  render(<Toaster />);
  act(() => void showProgressToast("e-Arşiv PDF hazırlanıyor…", "earsiv"));
  await screen.findByText("e-Arşiv PDF hazırlanıyor…");
  act(() => void showSavedToast("earsiv", "e-Arşiv PDF kaydedildi", { name: NAME, path }));
  await screen.findByText("e-Arşiv PDF kaydedildi");
}

describe("the saved-file toast", () => {
  it("replaces the progress toast and keeps the end of a long name in view", async () => {
    await savedToast("/home/u/Downloads/x.pdf");
    await waitFor(() => expect(screen.queryByText("e-Arşiv PDF hazırlanıyor…")).toBeNull());
    const name = screen.getByTitle(NAME);
    expect(name.textContent).toBe(NAME);
    expect(name.lastElementChild?.textContent).toBe("Ltd-Şti-GIB2025000000007.pdf".slice(-24));
  });

  it.each([
    { button: "Klasörde göster", action: reveal, failure: REVEAL_FAILED },
    { button: "Aç", action: open, failure: OPEN_FAILED },
  ])("“$button” acts on the saved path and reports a file that is gone", async ({ button, action, failure }) => {
    action.mockResolvedValueOnce(null).mockRejectedValueOnce("No such file");
    await savedToast("/home/u/Downloads/x.pdf");
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(action).toHaveBeenCalledWith("/home/u/Downloads/x.pdf");
    expect(screen.queryByText(failure)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(await screen.findByText(failure)).toBeTruthy();
  });

  it("offers no buttons for a browser download", async () => {
    await savedToast(null);
    expect(screen.queryByRole("button", { name: "Aç" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Klasörde göster" })).toBeNull();
    expect(screen.getByTitle(NAME)).toBeTruthy();
  });
});
