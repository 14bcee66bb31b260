import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { BLANK_COMPANY_INFO } from "../records";
import { getStore, subscribeStore, whenStoreReady } from "./access";
import { StoreStateProvider, useStore } from "./provider";
import { createSecretVault } from "./secret-vault";
import { LimitedStorage } from "./fakes.test-support";
import type { StoreApi } from "./types";

vi.mock("@korvane/ui/toaster.tsx", () => ({ toast: { warning: vi.fn() } }));

const vault = createSecretVault({
  backend: { read: async () => null, write: async () => {} },
  migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
});

function CompanyName() {
  const store = useStore();
  return <p>{store.activeEntity.name}</p>;
}

const startup = {
  migrationWarning: null,
  passwordSaved: {},
  entities: [
    {
      id: "a",
      name: "Ana şirket",
      creds: { username: "" },
      companyInfo: { ...BLANK_COMPANY_INFO },
      savedRecipients: [],
      savedItems: [],
    },
  ],
};

afterEach(() => {
  vi.restoreAllMocks();
});

describe("the store in React and outside it", () => {
  it("fails outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<CompanyName />)).toThrow("useStore must be used within StoreProvider");
  });

  it("code outside React changes the same state the screens show, and sees it at once", async () => {
    expect(() => getStore()).toThrow("The store is not ready yet");
    const ready = whenStoreReady();
    const seen: StoreApi[] = [];
    const stop = subscribeStore((store) => seen.push(store));
    const view = render(
      <StoreStateProvider startup={startup} vault={vault} storage={new LimitedStorage()}>
        <CompanyName />
      </StoreStateProvider>,
    );
    expect((await ready).activeEntityId).toBe("a");
    act(() => getStore().renameEntity("a", "Dış değişiklik"));
    expect(getStore().activeEntity.name).toBe("Dış değişiklik");
    expect(screen.getByText("Dış değişiklik")).toBeDefined();
    expect(seen.at(-1)!.activeEntity.name).toBe("Dış değişiklik");
    stop();
    view.unmount();
    expect(() => getStore()).toThrow("The store is not ready yet");
  });
});
