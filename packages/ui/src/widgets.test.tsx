import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { DropdownMenuContent, DropdownMenuItem } from "./dropdown-menu.tsx";
import { FieldError, SourceLink } from "./field.tsx";
import { Kbd } from "./kbd.tsx";
import { insertionPreprocessor } from "./masked-input.tsx";
import { Progress } from "./progress.tsx";
import { SettingsField, SettingsRow } from "./settings.tsx";
import { SplitButton } from "./split-button.tsx";

describe("Kbd", () => {
  it.each([
    { keys: "⌘⇧↵", icons: 3, visible: "" },
    { keys: "Ctrl R", icons: 0, visible: "Ctrl R" },
    { keys: "↑", icons: 1, visible: "" },
    { keys: "⌘K", icons: 1, visible: "K" },
  ])("$keys shows $icons icons", ({ keys, icons, visible }) => {
    const { container } = render(<Kbd>{keys}</Kbd>);
    const kbd = container.querySelector("kbd")!;
    expect(kbd.querySelectorAll("svg")).toHaveLength(icons);
    // Screen readers still read every symbol through the hidden copy next to its icon.
    expect(kbd.textContent).toBe(keys);
    const clone = kbd.cloneNode(true) as HTMLElement;
    clone.querySelectorAll("[data-key-symbol]").forEach((node) => node.remove());
    const shown = clone.textContent;
    expect(shown).toBe(visible);
  });
});

describe("Progress", () => {
  it("clamps above the maximum to a full, complete bar", () => {
    render(<Progress value={150} max={100} label="Aktarım" />);
    const bar = screen.getByRole("progressbar", { name: "Aktarım" });
    expect(bar).toHaveAttribute("aria-valuenow", "100");
    expect(bar).toHaveAttribute("data-complete");
  });

  it("null is indeterminate and has no current value", () => {
    render(<Progress value={null} label="Bekleniyor" valueText="…" />);
    const bar = screen.getByRole("progressbar");
    expect(bar).not.toHaveAttribute("aria-valuenow");
    expect(bar).toHaveAttribute("data-indeterminate");
    expect(bar).toHaveAttribute("aria-valuetext", "…");
  });
});

describe("FieldError", () => {
  it.each([
    { errors: [{ message: "Zorunlu." }, { message: "Zorunlu." }], lines: 1, list: false },
    { errors: [{ message: "Zorunlu." }, undefined, { message: "Çok uzun." }], lines: 2, list: true },
  ])("shows $lines distinct messages", ({ errors, lines, list }) => {
    const { container } = render(<FieldError errors={errors} />);
    expect(container.querySelectorAll("li")).toHaveLength(list ? lines : 0);
    expect(container.querySelector('[data-slot="field-error"]')).toBeInTheDocument();
  });

  it("renders nothing for an empty list without children", () => {
    const { container } = render(<FieldError errors={[]} />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("SourceLink", () => {
  it.each([
    { text: "md. 231/5", label: "VUK md. 231/5", name: "VUK md. 231/5, resmî metni aç" },
    { text: "7 gün", label: "VUK md. 231/5", name: "7 gün (VUK md. 231/5), resmî metni aç" },
  ])("announces $name", ({ text, label, name }) => {
    render(
      <SourceLink href="https://example.invalid" label={label}>
        {text}
      </SourceLink>,
    );
    expect(screen.getByRole("link")).toHaveAccessibleName(name);
  });

  it("hands the address to onOpen instead of following it", () => {
    const onOpen = vi.fn();
    render(
      <SourceLink href="https://example.invalid/x" label="Kanun" onOpen={onOpen}>
        Kanun
      </SourceLink>,
    );
    const notPrevented = fireEvent.click(screen.getByRole("link"));
    expect(notPrevented).toBe(false);
    expect(onOpen).toHaveBeenCalledWith("https://example.invalid/x");
  });
});

describe("SplitButton", () => {
  const menu = (
    <DropdownMenuContent>
      <DropdownMenuItem>ZIP</DropdownMenuItem>
    </DropdownMenuContent>
  );

  it("disabled disables both halves unless menuDisabled says otherwise", () => {
    const { rerender } = render(
      <SplitButton disabled menu={menu} menuLabel="Diğer">
        PDF
      </SplitButton>,
    );
    expect(screen.getByRole("button", { name: "PDF" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Diğer" })).toBeDisabled();
    rerender(
      <SplitButton disabled menuDisabled={false} menu={menu} menuLabel="Diğer">
        PDF
      </SplitButton>,
    );
    expect(screen.getByRole("button", { name: "PDF" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Diğer" })).not.toBeDisabled();
  });

  it("the menu half opens the menu", async () => {
    render(
      <SplitButton menu={menu} menuLabel="Diğer">
        PDF
      </SplitButton>,
    );
    await userEvent.setup().click(screen.getByRole("button", { name: "Diğer" }));
    expect(await screen.findByRole("menuitem", { name: "ZIP" })).toBeInTheDocument();
  });
});

describe("MaskedInput preprocessor", () => {
  const state = { value: "", selection: [0, 0] as const };
  it.each([
    { keepSpaces: false, data: "tr33 0006 1005", expected: "TR3300061005" },
    { keepSpaces: true, data: "0532 123 45 67", expected: "0532 123 45 67" },
  ])("insertion of $data with keepSpaces $keepSpaces gives $expected", ({ keepSpaces, data, expected }) => {
    const result = insertionPreprocessor(keepSpaces)({ elementState: state, data }, "insert");
    expect(result.data).toBe(expected);
  });

  it("leaves deletions alone", () => {
    const result = insertionPreprocessor(false)({ elementState: state, data: "a b" }, "deleteBackward");
    expect(result.data).toBe("a b");
  });
});

describe("settings layout", () => {
  it("a field with an error and a note shows only the error and is described by it", () => {
    render(
      <SettingsRow label="Port" htmlFor="port">
        <SettingsField id="port" error="Port 1024 ile 65535 arasında olmalı." note="Varsayılan 41234">
          {(describedBy) => <input id="port" aria-describedby={describedBy} />}
        </SettingsField>
      </SettingsRow>,
    );
    const input = screen.getByLabelText("Port");
    expect(input).toHaveAttribute("aria-describedby", "port-error");
    expect(input).toHaveAccessibleDescription("Port 1024 ile 65535 arasında olmalı.");
    expect(screen.queryByText("Varsayılan 41234")).toBeNull();
  });
});
