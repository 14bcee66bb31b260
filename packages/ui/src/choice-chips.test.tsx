import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ChoiceChips, type ChoiceOption } from "./choice-chips.tsx";

const OPTIONS: ChoiceOption<number>[] = [
  { label: "7 gün", value: 7 },
  { label: "15 gün", value: 15, disabled: true },
  { label: "30 gün", value: 30 },
];

function Harness({ initial = null as number | null, onChange = (_: number) => {} }) {
  const [value, setValue] = useState<number | null>(initial);
  return (
    <ChoiceChips
      aria-label="Vade"
      options={OPTIONS}
      value={value}
      onValueChange={(next) => {
        setValue(next);
        onChange(next);
      }}
      other={{ label: "Diğer", render: (props) => <input data-testid="free" {...props} /> }}
    />
  );
}

function press(key: string, init: Partial<KeyboardEventInit> = {}) {
  const group = screen.getByRole("radiogroup");
  const target = document.activeElement && group.contains(document.activeElement) ? document.activeElement : group;
  const notPrevented = fireEvent.keyDown(target, { key, ...init });
  return { defaultPrevented: !notPrevented };
}

describe("ChoiceChips digit keys", () => {
  it.each([
    { key: "1", picks: 7 },
    { key: "3", picks: 30 },
  ])("key $key picks the option at that position", ({ key, picks }) => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    const event = press(key);
    expect(event.defaultPrevented).toBe(true);
    expect(onChange).toHaveBeenCalledWith(picks);
  });

  it.each([
    { key: "2", why: "a disabled option" },
    { key: "5", why: "beyond the options and the free entry" },
    { key: "1", why: "Control held", init: { ctrlKey: true } },
  ])("ignores $why", ({ key, init }) => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    const event = press(key, init);
    expect(event.defaultPrevented).toBe(false);
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.queryByTestId("free")).toBeNull();
  });

  it("the digit one past the last option chooses the free entry and focuses it", () => {
    render(<Harness />);
    press("4");
    const free = screen.getByTestId("free");
    expect(free).toHaveFocus();
    expect(free).toHaveAttribute("id", expect.stringMatching(/-other$/));
  });
});

describe("ChoiceChips free entry", () => {
  it("shows the free entry chosen for a value that no option has", () => {
    render(<Harness initial={45} />);
    expect(screen.getByTestId("free")).toBeInTheDocument();
    expect(screen.getByRole("radio", { name: "Diğer" })).toHaveAttribute("aria-checked", "true");
  });

  it("without `other` a value no option has chooses no chip", () => {
    render(<ChoiceChips aria-label="Vade" options={OPTIONS} value={45} onValueChange={() => {}} />);
    for (const radio of screen.getAllByRole("radio")) expect(radio).toHaveAttribute("aria-checked", "false");
  });

  it("picking an option after the free entry reports the option's value", () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(screen.getByRole("radio", { name: "Diğer" }));
    expect(screen.getByTestId("free")).toBeInTheDocument();
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("radio", { name: "30 gün" }));
    expect(onChange).toHaveBeenCalledWith(30);
    expect(screen.queryByTestId("free")).toBeNull();
  });
});
