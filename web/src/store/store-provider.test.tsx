import { invoke } from "@korvane/framework";
import { render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { expect, it, vi } from "vitest";

import { hydrateOnce } from "./hydrate";
import { StoreProvider, useStore } from "./provider";
import { fakeKeyring } from "./fakes.test-support";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: () => true }));
vi.mock("@korvane/ui/toaster.tsx", () => ({ toast: { warning: vi.fn() } }));

function Credentials() {
  const { activeEntity, hasCredentials } = useStore();
  return <p>{`${activeEntity.name}: ${hasCredentials ? "hazır" : "eksik"}`}</p>;
}

it("renders nothing until the one hydration of the page has moved the old password into the keyring", async () => {
  const keyring = fakeKeyring({ vault: '{"v":1,"gibPasswords":{}}' });
  vi.mocked(invoke).mockImplementation(keyring.invoke as typeof invoke);
  localStorage.setItem(
    "fatura-entities",
    JSON.stringify([{ id: "a", name: "Kendi", creds: { username: "4840", password: "eski" } }]),
  );
  const view = render(
    <StrictMode>
      <StoreProvider>
        <Credentials />
      </StoreProvider>
    </StrictMode>,
  );
  expect(view.container.textContent).toBe("");
  expect(await screen.findByText("Kendi: hazır")).toBeDefined();
  expect(keyring.commands()).toEqual(["vault_read", "vault_write"]);
  expect(keyring.items.get("vault")).toBe('{"v":1,"gibPasswords":{"a":"eski"}}');
  expect(localStorage.getItem("fatura-entities")).not.toContain("eski");
  expect(localStorage.getItem("fatura-active-entity-id")).toBe('"a"');
});

it("has the store in its first render once the start-up has finished the hydration", async () => {
  const keyring = fakeKeyring({ vault: '{"v":1,"gibPasswords":{"a":"eski"}}' });
  vi.mocked(invoke).mockImplementation(keyring.invoke as typeof invoke);
  localStorage.setItem("fatura-entities", JSON.stringify([{ id: "a", name: "Kendi", creds: { username: "4840" } }]));
  await hydrateOnce();
  const view = render(
    <StoreProvider>
      <Credentials />
    </StoreProvider>,
  );
  expect(view.container.textContent).toBe("Kendi: hazır");
});
