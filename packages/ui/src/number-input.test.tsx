import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NumberInput, type NumberInputProps } from "./number-input.tsx";

const parse = (text: string) => {
  const t = text.trim().replace(",", ".");
  return /^-?\d+(\.\d*)?$/u.test(t) ? Number(t) : null;
};
const format = (v: number) => String(v).replace(".", ",");

function Harness(props: Partial<NumberInputProps> & { initial?: number; onReport?: (v: number) => void }) {
  const { initial = Number.NaN, onReport, ...rest } = props;
  const [value, setValue] = useState(initial);
  return (
    <NumberInput
      aria-label="Miktar"
      parse={parse}
      format={format}
      {...rest}
      value={value}
      onValueChange={(next) => {
        setValue(next);
        onReport?.(next);
      }}
    />
  );
}

const box = () => screen.getByRole("textbox", { name: "Miktar" });

afterEach(() => vi.useRealTimers());

describe("NumberInput", () => {
  it("previews an expression, reports its value at once and replaces the text on Enter", () => {
    const onReport = vi.fn();
    render(<Harness onReport={onReport} />);
    fireEvent.change(box(), { target: { value: "2 * 3" } });
    expect(onReport).toHaveBeenLastCalledWith(6);
    expect(screen.getByText("= 6")).toBeInTheDocument();
    expect(box().getAttribute("aria-describedby")).toBe(screen.getByText("= 6").id);
    fireEvent.keyDown(box(), { key: "Enter" });
    expect(box()).toHaveValue("6");
  });

  it("without expressions reports NaN and shows no preview", () => {
    const onReport = vi.fn();
    render(<Harness allowExpressions={false} onReport={onReport} />);
    fireEvent.change(box(), { target: { value: "2 * 3" } });
    expect(onReport).toHaveBeenLastCalledWith(Number.NaN);
    expect(screen.queryByText(/^=/u)).toBeNull();
  });

  it("keeps a half-typed number that the caller echoes back", () => {
    render(<Harness />);
    fireEvent.change(box(), { target: { value: "1," } });
    expect(box()).toHaveValue("1,");
    fireEvent.blur(box());
    expect(box()).toHaveValue("1");
  });

  it("blankZero shows 0 as an empty box, but a typed 0 stays until normalised", () => {
    render(<Harness initial={0} blankZero />);
    expect(box()).toHaveValue("");
    fireEvent.change(box(), { target: { value: "0" } });
    expect(box()).toHaveValue("0");
    fireEvent.blur(box());
    expect(box()).toHaveValue("");
  });

  it.each([
    { key: "ArrowUp", init: {}, expected: 11 },
    { key: "ArrowDown", init: {}, expected: 9 },
    { key: "ArrowUp", init: { shiftKey: true }, expected: 20 },
    { key: "ArrowUp", init: { altKey: true }, expected: 10.1 },
  ])("$key with $init steps from 10 to $expected", ({ key, init, expected }) => {
    const onReport = vi.fn();
    render(<Harness initial={10} onReport={onReport} />);
    fireEvent.keyDown(box(), { key, ...init });
    expect(onReport).toHaveBeenLastCalledWith(expected);
  });

  it("Alt steps add exactly: 0.1 + 0.2 is 0.3", () => {
    const onReport = vi.fn();
    render(<Harness initial={0.1} onReport={onReport} />);
    fireEvent.keyDown(box(), { key: "ArrowUp", altKey: true });
    fireEvent.keyDown(box(), { key: "ArrowUp", altKey: true });
    expect(onReport).toHaveBeenLastCalledWith(0.3);
  });

  it("holding plus repeats after 400 ms every 60 ms and stops at the maximum", () => {
    vi.useFakeTimers();
    const onReport = vi.fn();
    render(<Harness initial={360} min={0} max={365} steppers onReport={onReport} />);
    const plus = screen.getByRole("button", { name: "Artır" });
    fireEvent.pointerDown(plus, { button: 0 });
    expect(onReport).toHaveBeenLastCalledWith(361);
    act(() => vi.advanceTimersByTime(399));
    expect(onReport).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(1));
    expect(onReport).toHaveBeenLastCalledWith(362);
    act(() => vi.advanceTimersByTime(60 * 10));
    expect(onReport).toHaveBeenLastCalledWith(365);
    expect(onReport).toHaveBeenCalledTimes(5);
    expect(plus).toBeDisabled();
  });

  it("stepping from an empty box does nothing", () => {
    const onReport = vi.fn();
    render(<Harness onReport={onReport} />);
    fireEvent.keyDown(box(), { key: "ArrowUp" });
    expect(onReport).not.toHaveBeenCalled();
  });
});
