import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BLANK_COMPANY_INFO } from "../records";
import { getStore, StoreStateProvider } from "../store";
import { createSecretVault } from "../store/secret-vault";
import { LimitedStorage } from "../store/fakes.test-support";
import { ImportFromGIBProvider } from "./provider";

const vault = createSecretVault({
  backend: { read: async () => null, write: async () => {} },
  migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
});

const startup = {
  migrationWarning: null,
  passwordSaved: {},
  entities: [
    { id: "a", name: "Ana şirket", creds: { username: "33333301" }, companyInfo: { ...BLANK_COMPANY_INFO }, savedRecipients: [], savedItems: [] },
  ],
};

function setVisibility(state: "hidden" | "visible") {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
}

function mount(path = "/faturalar") {
  const listeners = new Set<(username: string) => void>();
  const onLogin = (listener: (username: string) => void) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  };
  let route = path;
  render(
    <StoreStateProvider startup={startup} vault={vault} storage={new LimitedStorage()}>
      <ImportFromGIBProvider onLogin={onLogin} currentPath={() => route} requireCredentials={() => true} />
    </StoreStateProvider>,
  );
  return {
    login: (username: string) => act(() => listeners.forEach((listener) => listener(username))),
    go: (next: string) => (route = next),
  };
}

const offerShown = () => screen.queryByRole("button", { name: "Atla" }) !== null;

afterEach(() => setVisibility("visible"));

describe("the import offer after a first login", () => {
  it("waits for a window that was never shown, and opens once it is", async () => {
    setVisibility("hidden");
    const app = mount();
    app.login("33333301");
    expect(offerShown()).toBe(false);
    expect(getStore().activeEntity.importOffered).toBeUndefined();
    setVisibility("visible");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(await screen.findByRole("button", { name: "Atla" })).toBeTruthy();
    expect(getStore().activeEntity.importOffered).toBe(true);
  });

  it("leaves the company unoffered while the editor is open, and offers at the next login elsewhere", async () => {
    const app = mount("/yeni");
    app.login("33333301");
    expect(offerShown()).toBe(false);
    expect(getStore().activeEntity.importOffered).toBeUndefined();
    app.go("/faturalar");
    app.login("another");
    expect(offerShown()).toBe(false);
    app.login("33333301");
    expect(await screen.findByRole("button", { name: "Atla" })).toBeTruthy();
  });
});

