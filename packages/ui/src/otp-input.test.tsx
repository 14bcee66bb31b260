import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { OtpInput, otpSplitIndex } from "./otp-input.tsx";

function Harness({ length = 6, onComplete = (_: string) => {} }) {
  const [value, setValue] = useState("");
  return <OtpInput aria-label="SMS kodu" length={length} value={value} onValueChange={setValue} onComplete={onComplete} />;
}

describe("OtpInput", () => {
  it.each([
    { length: 6, split: 3 },
    { length: 8, split: 4 },
    { length: 5, split: -1 },
    { length: 4, split: -1 },
  ])("length $length splits at $split", ({ length, split }) => {
    expect(otpSplitIndex(length)).toBe(split);
  });

  it("labels the group and every cell after the first by its position", () => {
    render(<Harness />);
    const cells = screen.getAllByRole("textbox");
    expect(cells).toHaveLength(6);
    expect(screen.getByRole("group", { name: "SMS kodu" })).toBeInTheDocument();
    expect(cells[0]).toHaveAccessibleName("SMS kodu");
    expect(cells[1]).toHaveAccessibleName("2. hane");
    expect(cells[5]).toHaveAccessibleName("6. hane");
  });

  it("moves from cell to cell while typing, refuses letters and reports completion", async () => {
    const user = userEvent.setup();
    const onComplete = vi.fn();
    render(<Harness onComplete={onComplete} />);
    const cells = screen.getAllByRole("textbox");
    await user.click(cells[0]!);
    await user.keyboard("12a");
    expect(cells[0]).toHaveValue("1");
    expect(cells[1]).toHaveValue("2");
    expect(cells[2]).toHaveValue("");
    expect(cells[2]).toHaveFocus();
    await user.keyboard("3456");
    expect(onComplete).toHaveBeenCalledWith("123456");
    await user.keyboard("{Backspace}");
    expect(cells[5]).toHaveValue("");
  });
});
