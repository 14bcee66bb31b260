import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { BLANK_COMPANY_INFO, type Entity } from "../../records";
import { getStore, StoreStateProvider } from "../../store";
import { createSecretVault } from "../../store/secret-vault";
import { LimitedStorage } from "../../store/fakes.test-support";
import { CompanyDetailsSections } from "./company-section";
import { GibAccountSection } from "./gib-account-section";

const vault = () =>
  createSecretVault({
    backend: { read: async () => null, write: async () => {} },
    migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
  });

const company = (id: string, name: string, username: string, taxID = ""): Entity => ({
  id,
  name,
  creds: { username },
  companyInfo: { ...BLANK_COMPANY_INFO, taxID },
  savedRecipients: [],
  savedItems: [],
});

function mount(children: React.ReactNode) {
  const startup = {
    migrationWarning: null,
    passwordSaved: {},
    entities: [company("a", "Ana şirket", "33333301", "1234567890"), company("b", "İkinci", "44444401")],
  };
  render(
    <StoreStateProvider startup={startup} vault={vault()} storage={new LimitedStorage()}>
      {children}
    </StoreStateProvider>,
  );
  getStore().setActiveEntityId("b");
}

describe("settings rows", () => {
  it("stores a lower-case IBAN grouped in upper case once the field is left", async () => {
    mount(<CompanyDetailsSections />);
    const iban = (await screen.findByLabelText("IBAN")) as HTMLInputElement;
    fireEvent.focus(iban);
    fireEvent.change(iban, { target: { value: "tr74 00062005 1978645 78413 26" } });
    fireEvent.blur(iban);
    expect(getStore().companyInfo.iban).toBe("TR74 0006 2005 1978 6457 8413 26");
    expect(screen.getByText("Garanti BBVA")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Banka adını doldur" })).toBeTruthy();
  });

  it("shows a tax number another company has but keeps the stored one", async () => {
    mount(<CompanyDetailsSections />);
    const taxID = await screen.findByLabelText("VKN / TCKN");
    fireEvent.focus(taxID);
    fireEvent.change(taxID, { target: { value: "1234567890" } });
    expect(getStore().companyInfo.taxID).toBe("");
    expect(screen.getByText(/Bu VKN zaten Ana şirket için kayıtlı\./u)).toBeTruthy();
  });

  it("never stores a portal user code another company has", async () => {
    mount(<GibAccountSection />);
    const username = (await screen.findByLabelText("Kullanıcı kodu")) as HTMLInputElement;
    fireEvent.focus(username);
    fireEvent.change(username, { target: { value: "33333301" } });
    expect(getStore().activeEntity.creds.username).toBe("44444401");
    expect(username.value).toBe("33333301");
    expect(screen.getByText(/Bu kullanıcı kodu zaten Ana şirket için kayıtlı\./u)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Şirkete geç: Ana şirket" })).toBeTruthy();
  });
});
