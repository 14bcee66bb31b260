import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Button } from "./button.tsx";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "./dropdown-menu.tsx";
import { foldShortcut } from "./menu-shortcuts.ts";

function PeriodMenu({ onPick }: { onPick: (name: string) => void }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger render={<Button variant="outline" />}>Dönem</DropdownMenuTrigger>
      <DropdownMenuContent>
        <DropdownMenuItem shortcut="B" onClick={() => onPick("bu")}>
          Bu ay
        </DropdownMenuItem>
        <DropdownMenuItem shortcut="Ö" onClick={() => onPick("önceki")}>
          Önceki ay
        </DropdownMenuItem>
        <DropdownMenuItem shortcut="I" disabled onClick={() => onPick("ı")}>
          Işık
        </DropdownMenuItem>
        <DropdownMenuItem shortcut="⌘1" onClick={() => onPick("long")}>
          Uzun
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

async function openMenu() {
  const user = userEvent.setup();
  const onPick = vi.fn();
  render(<PeriodMenu onPick={onPick} />);
  await user.click(screen.getByRole("button", { name: "Dönem" }));
  const menu = await screen.findByRole("menu");
  return { menu, onPick };
}

describe("single-key menu shortcuts", () => {
  it.each([
    ["o", "önceki"],
    ["ö", "önceki"],
    ["Ö", "önceki"],
    ["b", "bu"],
  ])("typing %s clicks %s", async (key, expected) => {
    const { menu, onPick } = await openMenu();
    const notPrevented = fireEvent.keyDown(menu, { key });
    expect(notPrevented).toBe(false);
    expect(onPick).toHaveBeenCalledWith(expected);
  });

  it.each([
    { name: "a letter no item has", key: "z", init: {} },
    { name: "Command with a letter", key: "b", init: { metaKey: true } },
    { name: "a disabled item's letter", key: "ı", init: {} },
    { name: "a key name longer than one character", key: "Enter", init: {} },
  ])("$name is not consumed", async ({ key, init }) => {
    const { menu, onPick } = await openMenu();
    fireEvent.keyDown(menu, { key, ...init });
    expect(onPick).not.toHaveBeenCalled();
  });

  it("shows the shortcut and announces it", async () => {
    const { menu } = await openMenu();
    const item = screen.getByRole("menuitem", { name: /Önceki ay/u });
    expect(item).toHaveAttribute("aria-keyshortcuts", "Ö");
    expect(item.querySelector('[data-slot="kbd"]')).toHaveTextContent("Ö");
    expect(menu).toHaveAttribute("data-slot", "dropdown-menu-content");
  });

  it("folds by Turkish rules: dotless ı and i stay apart", () => {
    expect(foldShortcut("Ö")).toBe("o");
    expect(foldShortcut("I")).toBe("ı");
    expect(foldShortcut("İ")).toBe("i");
    expect(foldShortcut("ı")).not.toBe(foldShortcut("i"));
  });

  it("closes after a shortcut picks an item", async () => {
    const { menu } = await openMenu();
    fireEvent.keyDown(menu, { key: "b" });
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
  });
});
