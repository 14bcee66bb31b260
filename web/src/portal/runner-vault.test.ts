import { invoke } from "@korvane/framework";
import { expect, it, vi } from "vitest";

import { fakeKeyring } from "../store/fakes.test-support";

const session = { baseUrl: "https://earsivportal.efatura.gov.tr", cookies: ["JSESSIONID=left"], token: "left-open" };
const keyring = fakeKeyring({
  vault: JSON.stringify({ v: 1, gibPasswords: {}, gibSessions: { "4840": session } }),
});
const { logout } = vi.hoisted(() => ({ logout: vi.fn(async () => {}) }));

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: () => true }));
vi.mock("./framework-client", () => ({
  portalClient: { login: vi.fn(), logout, forceLogout: vi.fn(), getUserInfo: vi.fn() },
}));

it("logs out at start-up the session an earlier run left in the vault", async () => {
  vi.mocked(invoke).mockImplementation(keyring.invoke as typeof invoke);
  const { GibRunner } = await import("./runner");
  await GibRunner.endLeftovers();
  expect(logout).toHaveBeenCalledWith(session);
  await vi.waitFor(() => expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{}}'));
  expect(keyring.commands().filter((c) => c === "vault_read")).toHaveLength(1);
});
