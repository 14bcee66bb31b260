import { describe, expect, it, vi } from "vitest";

import { KEYCHAIN_ACCESS_HINT, errorChainText, logStoreError, withKeychainHint } from "./errors";

describe("errorChainText", () => {
  it.each([
    [new Error("outer", { cause: new Error("middle", { cause: "NoStorageAccess: the keyring is locked" }) }), "outer middle NoStorageAccess: the keyring is locked"],
    [new Error("alone"), "alone"],
    ["plain text", "plain text"],
    [42, "42"],
    [null, "null"],
  ])("%s gives %j", (error, text) => {
    expect(errorChainText(error)).toBe(text);
  });
});

describe("withKeychainHint", () => {
  const TEXT = "GİB şifresi anahtarlıktan okunamadı";

  it.each([
    ["a locked keyring", "NoStorageAccess: the keyring is locked", true],
    ["a locked keyring with the service's message", "NoStorageAccess: the keyring is locked: Cannot get secret of a locked object", true],
    ["no Secret Service on the bus", "NoStorageAccess: no Secret Service answers on the session bus: The name is not activatable", true],
    ["a refusal that would need the user", "PlatformFailure: User interaction is not allowed.", true],
    ["a cause deep in the chain", new Error("x", { cause: new Error("NoStorageAccess: the keyring is locked") }), true],
    ["a keyring without a default collection", "NoStorageAccess: the keyring has no default collection: none", false],
    ["another failure", "PlatformFailure: the Secret Service reported an error: boom", false],
    ["bad data", "BadEncoding: the stored data is not valid UTF-8", false],
  ])("%s", (_name, error, hinted) => {
    expect(withKeychainHint(TEXT, error)).toBe(hinted ? `${TEXT}. ${KEYCHAIN_ACCESS_HINT}` : TEXT);
  });

  it.each(["Bitti.", "Bitti!", "Bitti?"])("adds no full stop after %j", (text) => {
    expect(withKeychainHint(text, "NoStorageAccess: the keyring is locked")).toBe(`${text} ${KEYCHAIN_ACCESS_HINT}`);
  });
});

describe("logStoreError", () => {
  it("logs the text with the error and gives the text with the hint", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(logStoreError("Olmadı", "NoStorageAccess: the keyring is locked")).toBe(`Olmadı. ${KEYCHAIN_ACCESS_HINT}`);
    expect(log).toHaveBeenCalledWith("Olmadı", "NoStorageAccess: the keyring is locked");
    log.mockRestore();
  });
});
