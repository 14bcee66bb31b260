import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { BLANK_RECIPIENT, type Customer } from "../../records";
import { provideEditorServices } from "../editor/ports";
import { TAXPAYER_FILLED_TEXT } from "../editor/recipient-rules";
import { CustomerDetail } from "./customer-detail";

const VKN = "1234567890";
const found = { title: "ÖRNEK YAZILIM A.Ş.", name: "", surname: "", taxOffice: "Kadıköy" };
const store = {
  hasCredentials: true,
  activeEntity: { id: "e1", creds: { username: "u1" } },
  getCredentials: () => undefined,
  companyInfo: { taxID: "" },
};

vi.mock("../../store", async (original) => ({ ...(await original<object>()), useStore: () => store }));

function Harness({ initial, onChange }: { initial: Customer; onChange: (patch: Partial<Customer>) => void }) {
  const [customer, setCustomer] = useState(initial);
  return (
    <CustomerDetail
      customer={customer}
      onChange={(patch) => {
        onChange(patch);
        setCustomer((old) => ({ ...old, ...patch }));
      }}
      onDelete={() => {}}
      onIssue={() => {}}
    />
  );
}

describe("the taxpayer lookup on a saved customer", () => {
  it("fills the blank names and tax office once and never over what the user typed afterwards", async () => {
    provideEditorServices({ useStore: () => store as never });
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    client.setQueryData(["taxpayer", "u1", VKN], found);
    const onChange = vi.fn();
    render(
      <QueryClientProvider client={client}>
        <Harness initial={{ ...BLANK_RECIPIENT, id: "c1", taxIDOrTRID: VKN }} onChange={onChange} />
      </QueryClientProvider>,
    );
    await screen.findByText(TAXPAYER_FILLED_TEXT);
    expect(onChange).toHaveBeenCalledWith({ title: found.title, name: "", surname: "", taxOffice: "Kadıköy" });
    expect(screen.getByLabelText("Unvan")).toHaveProperty("value", found.title);

    fireEvent.change(screen.getByLabelText("Unvan"), { target: { value: "" } });
    await waitFor(() => expect(screen.queryByText(TAXPAYER_FILLED_TEXT)).toBeNull());
    expect(screen.getByLabelText("Unvan")).toHaveProperty("value", "");
    expect(onChange).toHaveBeenCalledTimes(2);
  });
});
