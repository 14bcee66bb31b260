import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { GibIdentity } from "../records";
import { newEntity } from "../records";
import { StoreStateProvider, createSecretVault, getStore } from "../store";
import { useGibIdentitySync } from "./company-sync";

type Listener = (username: string, identity: GibIdentity | undefined) => void;
const listeners = vi.hoisted(() => new Set<Listener>());
vi.mock("../portal/runner", () => ({
  onGibIdentity: (listener: Listener) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
}));

afterEach(cleanup);

const report = (username: string, identity?: GibIdentity) =>
  act(() => [...listeners].forEach((listener) => listener(username, identity)));

function Sync() {
  useGibIdentitySync();
  return null;
}

const identity: GibIdentity = { name: "ACME LTD", taxID: "1234567890", taxOffice: "Kadıköy" };

function renderSync() {
  const company = (index: number, username: string, gibIdentity?: GibIdentity) => ({
    ...newEntity(index, () => `c${index}`),
    creds: { username },
    ...(gibIdentity ? { gibIdentity } : {}),
  });
  const vault = createSecretVault({
    backend: { read: async () => null, write: async () => {} },
    migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
  });
  render(
    <StoreStateProvider
      startup={{
        migrationWarning: null,
        passwordSaved: {},
        entities: [company(0, " 33333301 "), company(1, "33333301", { ...identity }), company(2, "44444401")],
      }}
      vault={vault}
      storage={localStorage}
    >
      <Sync />
    </StoreStateProvider>,
  );
}

describe("useGibIdentitySync", () => {
  it("stores a reported identity with every company of that user code whose identity differs", () => {
    renderSync();
    const unchanged = getStore().entities[1];
    report("33333301 ", identity);
    const [first, second, other] = getStore().entities;
    expect(first!.gibIdentity).toEqual(identity);
    expect(second).toBe(unchanged);
    expect(other!.gibIdentity).toBeUndefined();
  });

  it("sees companies changed after it subscribed, and a report without identity changes nothing", () => {
    renderSync();
    act(() => getStore().updateEntity("c2", (e) => ({ ...e, creds: { username: "55555501" } })));
    report("55555501", undefined);
    expect(getStore().entities[2]!.gibIdentity).toBeUndefined();
    report("55555501", identity);
    expect(getStore().entities[2]!.gibIdentity).toEqual(identity);
  });
});
