import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { Button } from "./button.tsx";

describe("Button", () => {
  it("wraps text children in one trimmed span and keeps whitespace-only children as they are", () => {
    const { container, rerender } = render(<Button>Kaydet</Button>);
    const button = container.querySelector("button")!;
    expect(button.querySelectorAll("span")).toHaveLength(1);
    expect(button).toHaveAttribute("type", "button");
    expect(button).toHaveAttribute("data-slot", "button");
    expect(button).toHaveAttribute("data-variant", "default");
    rerender(<Button>{"  "}</Button>);
    expect(container.querySelector("button")!.querySelectorAll("span")).toHaveLength(0);
    rerender(
      <Button>
        <svg data-testid="icon" />
        Yeni {"fatura"}
      </Button>,
    );
    const spans = container.querySelector("button")!.querySelectorAll("span");
    expect(spans).toHaveLength(1);
    expect(spans[0]).toHaveTextContent("Yeni fatura");
    expect(screen.getByTestId("icon").parentElement).toBe(container.querySelector("button"));
  });

  it("a disabled link leaves the tab order, is announced disabled and swallows clicks", () => {
    const onClick = vi.fn();
    render(
      <Button disabled render={<a href="#x" />} onClick={onClick}>
        Aç
      </Button>,
    );
    const link = screen.getByText("Aç").closest("a")!;
    expect(link).toHaveAttribute("aria-disabled", "true");
    expect(link).toHaveAttribute("tabindex", "-1");
    fireEvent.click(link);
    expect(onClick).not.toHaveBeenCalled();
  });

  it("a disabled native button that stays focusable does nothing on click", () => {
    const onClick = vi.fn();
    render(
      <Button disabled focusableWhenDisabled onClick={onClick}>
        Sil
      </Button>,
    );
    const button = screen.getByRole("button");
    expect(button).not.toHaveAttribute("disabled");
    expect(button).toHaveAttribute("aria-disabled", "true");
    button.focus();
    expect(button).toHaveFocus();
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });
});
