import { describe, expect, it, vi } from "vitest";
import {
  CLOSE_AND_RETRY_LABEL,
  GENERIC_FAILURE_TEXT,
  NETWORK_FAILURE_TEXT,
  SESSION_CLOSE_FAILED_TEXT,
  describeGibError,
  setRecoveryAction,
  setToaster,
  toastGibError,
  type Toaster,
} from "./catalog";
import { GibError } from "./errors";

function fakeToaster() {
  const calls: [string, ...unknown[]][] = [];
  const toaster: Toaster = {
    error: (m, o) => (calls.push(["error", m, o]), "e"),
    loading: (m) => (calls.push(["loading", m]), "l"),
    success: (m, o) => (calls.push(["success", m, o]), "s"),
    dismiss: (id) => void calls.push(["dismiss", id]),
  };
  setToaster(toaster);
  return calls;
}

describe("describing errors", () => {
  it("offers closing a locked session only when a recovery action is attached", () => {
    const plain = new GibError("session-locked", "x");
    const recoverable = new GibError("session-locked", "x");
    setRecoveryAction(recoverable, async () => {});
    expect(describeGibError(plain).action).toBe("settings");
    expect(describeGibError(recoverable).action).toBe("close-session");
  });

  it.each([
    [new GibError("validation", "m", { gibMessage: "Alıcı geçersiz!!" }), "GİB’in mesajı: Alıcı geçersiz."],
    [new GibError("validation", "m", { gibMessage: "Invalid input" }), undefined],
    [new GibError("auth", "m", { gibMessage: "Şifre hatalı" }), undefined],
  ])("detail of %o", (error, detail) => {
    expect(describeGibError(error).detail).toBe(detail);
  });

  it.each([
    [new Error("Request TIMED OUT"), NETWORK_FAILURE_TEXT],
    [new TypeError("Load failed"), NETWORK_FAILURE_TEXT],
    [new Error("Korvane kapanıyor."), "Korvane kapanıyor."],
    [new Error("boom"), GENERIC_FAILURE_TEXT],
    [42, GENERIC_FAILURE_TEXT],
  ])("plain failure %o", (error, text) => {
    expect(describeGibError(error)).toEqual({ text });
  });
});

describe("error toasts", () => {
  it("shows the settings button only with openSettings", () => {
    const calls = fakeToaster();
    toastGibError(new GibError("auth", "x"));
    const openSettings = vi.fn();
    toastGibError(new GibError("auth", "x"), { openSettings, id: 7 });
    expect(calls[0]![2]).toEqual({});
    expect(calls[1]![2]).toMatchObject({ id: 7, action: { label: "Ayarlar’a git" } });
  });

  it("closes the session and retries without a success toast; reports a failed close", async () => {
    const calls = fakeToaster();
    const error = new GibError("session-locked", "x");
    setRecoveryAction(error, async () => {});
    const retry = vi.fn();
    toastGibError(error, { retry });
    const button = (calls[0]![2] as { action: { label: string; onClick(): void } }).action;
    expect(button.label).toBe(CLOSE_AND_RETRY_LABEL);
    button.onClick();
    await vi.waitFor(() => expect(retry).toHaveBeenCalled());
    expect(calls.map((c) => c[0])).toEqual(["error", "loading", "dismiss"]);

    const failing = new GibError("session-locked", "x");
    setRecoveryAction(failing, async () => {
      throw new Error("no");
    });
    toastGibError(failing);
    const second = (calls.at(-1)![2] as { action: { label: string; onClick(): void } }).action;
    expect(second.label).toBe("Oturumu kapat");
    second.onClick();
    await vi.waitFor(() => expect(calls.at(-1)).toEqual(["error", SESSION_CLOSE_FAILED_TEXT, { id: "l" }]));
  });
});
