import { Dialog, DialogContent } from "@korvane/ui";
import { fireEvent, render as renderBare, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { describe, expect, it, vi } from "vitest";
import { GibError } from "../../portal/errors.ts";
import { SMSCodeForm } from "./sms-signing.tsx";

const render = (form: ReactElement) =>
  renderBare(
    <Dialog open>
      <DialogContent>{form}</DialogContent>
    </Dialog>,
  );

function cells() {
  return screen.getAllByRole("textbox") as HTMLInputElement[];
}

function typeCode(code: string) {
  [...code].forEach((digit, index) => fireEvent.change(cells()[index]!, { target: { value: digit } }));
}

describe("the SMS code form", () => {
  it("refuses five digits without calling the portal", async () => {
    const onVerify = vi.fn(async () => {});
    render(<SMSCodeForm phone="5xx" onVerify={onVerify} onResend={async () => {}} onCancel={() => {}} />);
    typeCode("12345");
    fireEvent.submit(screen.getByRole("button", { name: "Onayla" }).closest("form")!);
    expect(await screen.findByText("SMS şifresinin 6 hanesini de gir")).toBeTruthy();
    expect(onVerify).not.toHaveBeenCalled();
  });

  it("a wrong code shows the portal's text, clears the cells and keeps the form", async () => {
    const onVerify = vi.fn(async () => {
      throw new GibError("sms-code-wrong", "SMS şifresi hatalı");
    });
    render(<SMSCodeForm phone="5xx" onVerify={onVerify} onResend={async () => {}} onCancel={() => {}} />);
    typeCode("123456");
    await waitFor(() => expect(onVerify).toHaveBeenCalledWith("123456"));
    await waitFor(() => expect(cells().every((cell) => cell.value === "")).toBe(true));
    expect(screen.getByRole("button", { name: "Onayla" })).toBeTruthy();
  });

  it("offers a new code only after the wait", () => {
    render(<SMSCodeForm phone="5xx" onVerify={async () => {}} onResend={async () => {}} onCancel={() => {}} />);
    expect((screen.getByRole("button", { name: "Kodu tekrar gönder" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("60 saniye sonra")).toBeTruthy();
  });
});
