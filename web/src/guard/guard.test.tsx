import { RouterProvider, createMemoryHistory, createRootRoute, createRouter } from "@tanstack/react-router";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { newEntity } from "../records";
import { StoreStateProvider, createSecretVault, getStore } from "../store";
import { CredentialsGuard, useRequireCredentials } from "./guard";

afterEach(cleanup);

const vault = () =>
  createSecretVault({
    backend: { read: async () => null, write: async () => {} },
    migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
    saveDelayMs: 0,
  });

let requireCredentials: (() => boolean) | undefined;
function Probe() {
  requireCredentials = useRequireCredentials();
  return <p>hazır</p>;
}

async function renderGuard() {
  const rootRoute = createRootRoute({
    component: () => (
      <CredentialsGuard>
        <Probe />
      </CredentialsGuard>
    ),
  });
  const router = createRouter({ routeTree: rootRoute, history: createMemoryHistory({ initialEntries: ["/"] }) });
  const entity = { ...newEntity(0, () => "c1"), creds: { username: "33333301" } };
  render(
    <StoreStateProvider startup={{ migrationWarning: null, passwordSaved: {}, entities: [entity] }} vault={vault()} storage={localStorage}>
      <RouterProvider router={router} />
    </StoreStateProvider>,
  );
  await screen.findByText("hazır");
}

describe("CredentialsGuard", () => {
  it("a user code without a password opens the alert; once the password is saved, the action may start", async () => {
    await renderGuard();
    let allowed: boolean | undefined;
    act(() => void (allowed = requireCredentials!()));
    expect(allowed).toBe(false);
    expect(await screen.findByRole("alertdialog")).toBeTruthy();
    await act(async () => {
      await getStore().setCredentials("c1", { password: "1" });
    });
    act(() => screen.getByRole("button", { name: "Vazgeç" }).click());
    act(() => void (allowed = requireCredentials!()));
    expect(allowed).toBe(true);
  });

  it("fails plainly outside the guard", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow("useRequireCredentials must be used within CredentialsGuard");
  });
});
