import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { BLANK_RECIPIENT, defaultItemAdvanced, type Customer, type Service } from "../../records";
import { ServiceDetail, SERVICE_TEXTS } from "../services/service-detail";
import { CustomerDefaults, VAT_DRAFT_PROBLEM } from "./customer-defaults";

const customer = (patch: Partial<Customer> = {}): Customer => ({ ...BLANK_RECIPIENT, id: "c1", title: "Örnek A.Ş.", ...patch });
const service: Service = { id: "s1", name: "Danışmanlık", quantity: 1, unitPrice: 500, VATRate: 20, ...defaultItemAdvanced, currency: "TRY" };


describe("typed values outside their range are never stored", () => {
  it("keeps the customer's VAT rate when 120 is typed and says why after leaving", () => {
    const onChange = vi.fn();
    render(<CustomerDefaults customer={customer({ VATRate: 10 })} onChange={onChange} />);
    const chips = screen.getAllByRole("radio", { name: "Diğer" });
    fireEvent.click(chips[chips.length - 1]!);
    const input = screen.getByRole("textbox", { name: "Diğer KDV oranı" });
    // Key by key: "1" and "12" are whole rates on the way to 120, and neither is stored.
    for (const text of ["1", "12", "120"]) fireEvent.change(input, { target: { value: text } });
    expect(screen.queryByText(VAT_DRAFT_PROBLEM)).toBeNull();
    fireEvent.blur(input);
    expect(screen.getByText(VAT_DRAFT_PROBLEM)).toBeTruthy();
    expect(onChange).not.toHaveBeenCalled();
    for (const text of ["", "1", "18"]) fireEvent.change(input, { target: { value: text } });
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.blur(input);
    expect(onChange.mock.calls).toEqual([[{ VATRate: 18 }]]);
  });

  it.each([
    ["0", SERVICE_TEXTS.priceLow],
    ["on iki", SERVICE_TEXTS.priceNaN],
  ])("keeps a service's price when %j is typed", (typed, message) => {
    const onChange = vi.fn();
    render(<ServiceDetail item={service} onChange={onChange} onDelete={() => {}} />);
    const price = screen.getByLabelText(/Birim fiyat/u);
    fireEvent.change(price, { target: { value: typed } });
    fireEvent.blur(price);
    expect(screen.getByText(message)).toBeTruthy();
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe("a service's quantity steppers", () => {
  it.each([
    ["Artır", [{ quantity: 2 }]],
    ["Azalt", []],
  ])("%s on a quantity of 1 stores only a quantity above zero", (button, calls) => {
    const onChange = vi.fn();
    render(<ServiceDetail item={service} onChange={onChange} onDelete={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(onChange.mock.calls.map(([patch]) => patch)).toEqual(calls);
  });
});
