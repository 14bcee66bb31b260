import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { visibleFieldError } from "./field-error.ts";
import { normalisedNumber, plainNumberFormat, matchingSuggestions } from "./fields.tsx";
import { describedByIds, FormField } from "./form-field.tsx";
import { useToday } from "./today.ts";

const meta = (over: Partial<{ isTouched: boolean; isBlurred: boolean; isDirty: boolean }>) => ({
  errors: [undefined, "Adresi yaz"],
  isTouched: false,
  isBlurred: false,
  isDirty: false,
  ...over,
});

describe("when a field's error shows", () => {
  it.each([
    { name: "typed, still typing the first time", typed: true, m: { isTouched: true, isDirty: true }, attempts: 0, shows: false },
    { name: "typed, left after typing", typed: true, m: { isTouched: true, isDirty: true, isBlurred: true }, attempts: 0, shows: true },
    { name: "typed, left without typing", typed: true, m: { isTouched: true, isBlurred: true }, attempts: 0, shows: false },
    { name: "typed, touched after a submission attempt", typed: true, m: { isTouched: true }, attempts: 1, shows: true },
    { name: "typed, untouched after a submission attempt", typed: true, m: {}, attempts: 1, shows: false },
    { name: "choice, touched", typed: false, m: { isTouched: true }, attempts: 0, shows: true },
    { name: "choice, untouched", typed: false, m: {}, attempts: 3, shows: false },
  ])("$name", ({ typed, m, attempts, shows }) => {
    expect(visibleFieldError(meta(m), attempts, typed)).toBe(shows ? "Adresi yaz" : undefined);
  });

  it("only string entries count", () => {
    expect(visibleFieldError({ ...meta({ isTouched: true }), errors: [{ message: "x" }, 3] }, 0, false)).toBeUndefined();
  });
});

describe("FormField ids", () => {
  it.each([
    { parts: { error: "E", description: "D", warning: "W" }, ids: "f-error" },
    { parts: { description: "D", warning: "W" }, ids: "f-description f-warning" },
    { parts: { warning: "W" }, ids: "f-warning" },
    { parts: {}, ids: undefined },
  ])("describedby with $parts", ({ parts, ids }) => {
    expect(describedByIds("f", parts)).toBe(ids);
  });

  it("an error hides the description and the warning and marks the row", () => {
    render(
      <FormField id="f" label="Adres" description="Açıklama" warning="Uyarı" error="Adresi yaz">
        {(describedBy) => <input id="f" aria-describedby={describedBy} />}
      </FormField>,
    );
    expect(screen.queryByText("Açıklama")).toBeNull();
    expect(screen.queryByText("Uyarı")).toBeNull();
    expect(screen.getByLabelText("Adres").getAttribute("aria-describedby")).toBe("f-error");
    expect(document.getElementById("f-error")?.textContent).toContain("Adresi yaz");
    expect(document.querySelector("[data-invalid]")).not.toBeNull();
  });
});

describe("number normalisation on leaving the field", () => {
  it.each([
    { value: 1.23456, digits: 4, becomes: 1.2346 },
    { value: 1.5, digits: 4, becomes: undefined },
    { value: 2.005, digits: 2, becomes: 2.01 },
    { value: Number.NaN, digits: 2, becomes: undefined },
  ])("$value with $digits digits", ({ value, digits, becomes }) => {
    expect(normalisedNumber(value, plainNumberFormat(digits))).toBe(becomes);
  });
});

describe("suggestion matching", () => {
  const list = [
    { id: "1", label: "İstanbul Yazılım" },
    { id: "2", label: "Ankara Danışmanlık" },
  ];
  it.each([
    { text: "yazı", ids: ["1"] },
    { text: " İSTANBUL ", ids: ["1"] },
    { text: "istanbul yazılım", ids: [] },
    { text: "", ids: ["1", "2"] },
  ])("'$text'", ({ text, ids }) => {
    expect(matchingSuggestions(list, text).map((s) => s.id)).toEqual(ids);
  });
});

describe("useToday", () => {
  afterEach(() => vi.useRealTimers());

  function Today() {
    return <span data-testid="today">{useToday().toDateString()}</span>;
  }

  it("changes at midnight while the screen stays open", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 0, 5, 23, 59, 50));
    render(<Today />);
    expect(screen.getByTestId("today").textContent).toBe(new Date(2026, 0, 5).toDateString());
    act(() => vi.advanceTimersByTime(12_000));
    expect(screen.getByTestId("today").textContent).toBe(new Date(2026, 0, 6).toDateString());
    act(() => vi.advanceTimersByTime(24 * 3600_000));
    expect(screen.getByTestId("today").textContent).toBe(new Date(2026, 0, 7).toDateString());
  });
});
