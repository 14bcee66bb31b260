import { invoke } from "@korvane/framework";
import { beforeEach, describe, expect, it, vi } from "vitest";

import {
  deleteKeychainSecret,
  getKeychainSecret,
  quitReady,
  readVault,
  requestWindowClose,
  writeVault,
} from "./commands";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn() }));

const invokeMock = vi.mocked(invoke);

beforeEach(() => {
  invokeMock.mockReset();
});

const calls: [string, () => Promise<unknown>, string, Record<string, unknown> | undefined, unknown, unknown][] = [
  ["readVault", () => readVault(), "vault_read", undefined, '{"v":1}', '{"v":1}'],
  ["readVault with no item", () => readVault(), "vault_read", undefined, null, null],
  ["writeVault", () => writeVault('{"v":1,"gibPasswords":{}}'), "vault_write", { json: '{"v":1,"gibPasswords":{}}' }, null, undefined],
  ["getKeychainSecret", () => getKeychainSecret("gib-password:a"), "secret_get", { key: "gib-password:a" }, "pw", "pw"],
  ["getKeychainSecret with no item", () => getKeychainSecret("gib-password:b"), "secret_get", { key: "gib-password:b" }, null, null],
  ["deleteKeychainSecret", () => deleteKeychainSecret("gib-password:a"), "secret_delete", { key: "gib-password:a" }, null, undefined],
  ["requestWindowClose taken over", () => requestWindowClose(), "window_close_requested", undefined, true, true],
  ["requestWindowClose not taken", () => requestWindowClose(), "window_close_requested", undefined, false, false],
  ["quitReady", () => quitReady(), "quit_ready", undefined, null, undefined],
];

describe("native command wrappers", () => {
  it.each(calls)("%s sends its arguments and gives the result", async (_name, call, command, args, answer, expected) => {
    invokeMock.mockResolvedValue(answer);
    await expect(call()).resolves.toEqual(expected);
    expect(invokeMock).toHaveBeenCalledTimes(1);
    expect(invokeMock.mock.calls[0]).toEqual(args === undefined ? [command] : [command, args]);
  });

  it.each(calls)("%s lets the command's error text through unchanged", async (_name, call) => {
    invokeMock.mockRejectedValue("NoStorageAccess: the keyring is locked");
    await expect(call()).rejects.toBe("NoStorageAccess: the keyring is locked");
  });
});
