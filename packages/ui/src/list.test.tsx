import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { effectiveMaxWidth, ListDetailLayout, readListWidth } from "./list-detail-layout.tsx";
import { useListSelection } from "./list-selection.ts";
import { matchesSearch } from "./search.ts";
import { SearchableList } from "./searchable-list.tsx";

interface Customer {
  id: string;
  name: string;
}

const CUSTOMERS: Customer[] = [
  { id: "a", name: "Ada Yazılım" },
  { id: "b", name: "Bora Gıda" },
  { id: "c", name: "Cem Tekstil" },
];

const matches = (row: Customer, query: string) => matchesSearch(query, row.name);

describe("useListSelection", () => {
  it("keeps an edited row that stops matching until the query changes", () => {
    let rows = CUSTOMERS;
    const { result, rerender } = renderHook(({ query }) => useListSelection(rows, query, matches), {
      initialProps: { query: "a" },
    });
    expect(result.current.visible.map((r) => r.id)).toEqual(["a", "b"]);
    act(() => result.current.select("b"));
    rows = CUSTOMERS.map((r) => (r.id === "b" ? { ...r, name: "Zeki Gıda" } : r));
    rerender({ query: "a" });
    expect(result.current.selected?.id).toBe("b");
    expect(result.current.visible.map((r) => r.id)).toEqual(["a", "b"]);
    rerender({ query: "ad" });
    expect(result.current.visible.map((r) => r.id)).toEqual(["a"]);
    expect(result.current.selected?.id).toBe("a");
  });

  it("neighborOf prefers the next row, then the previous, then none", () => {
    const { result } = renderHook(() => useListSelection(CUSTOMERS, "", matches));
    expect(result.current.neighborOf("a")).toBe("b");
    expect(result.current.neighborOf("c")).toBe("b");
    expect(result.current.neighborOf("zzz")).toBe("a");
    const single = renderHook(() => useListSelection(CUSTOMERS.slice(0, 1), "", matches));
    expect(single.result.current.neighborOf("a")).toBeNull();
  });
});

function ListHarness({ onOpen = vi.fn(), onDelete = vi.fn() as ((row: Customer) => void) | undefined }) {
  const [query, setQuery] = useState("");
  const selection = useListSelection(CUSTOMERS, query, matches);
  return (
    <>
      <SearchableList
        label="Müşteriler"
        query={query}
        onQueryChange={setQuery}
        visible={selection.visible}
        selected={selection.selected}
        onSelect={selection.select}
        onOpen={onOpen}
        onDelete={onDelete}
        openHint="düzenle"
        row={(row) => ({ title: row.name, subtitle: row.id })}
        searchPlaceholder="Müşteri ara"
      />
      <div id="outside" tabIndex={-1} />
    </>
  );
}

const selectedName = () => screen.getByRole("option", { selected: true }).textContent;

describe("SearchableList keys", () => {
  it("moves with the arrows without wrapping and opens with Enter", () => {
    const onOpen = vi.fn();
    render(<ListHarness onOpen={onOpen} />);
    const list = screen.getByRole("listbox");
    expect(list).toHaveFocus();
    expect(selectedName()).toContain("Ada");
    fireEvent.keyDown(list, { key: "ArrowUp" });
    expect(selectedName()).toContain("Ada");
    fireEvent.keyDown(list, { key: "ArrowDown" });
    fireEvent.keyDown(list, { key: "ArrowDown" });
    fireEvent.keyDown(list, { key: "ArrowDown" });
    expect(selectedName()).toContain("Cem");
    expect(list).toHaveAttribute("aria-activedescendant", screen.getByRole("option", { selected: true }).id);
    fireEvent.keyDown(list, { key: "Enter" });
    expect(onOpen).toHaveBeenCalledWith(CUSTOMERS[2]);
  });

  it("deletes from the list, never from the search box", () => {
    const onDelete = vi.fn();
    render(<ListHarness onDelete={onDelete} />);
    const search = screen.getByRole("searchbox", { name: "Müşteri ara" });
    const notPrevented = fireEvent.keyDown(search, { key: "Backspace" });
    expect(notPrevented).toBe(true);
    expect(onDelete).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole("listbox"), { key: "Delete" });
    expect(onDelete).toHaveBeenCalledWith(CUSTOMERS[0]);
  });

  it("Escape clears a query in the search box and is left alone when it is empty", () => {
    render(<ListHarness />);
    const search = screen.getByRole("searchbox");
    fireEvent.change(search, { target: { value: "bora" } });
    expect(screen.getAllByRole("option")).toHaveLength(1);
    expect(fireEvent.keyDown(search, { key: "Escape" })).toBe(false);
    expect(search).toHaveValue("");
    expect(fireEvent.keyDown(search, { key: "Escape" })).toBe(true);
  });

  it("ignores keys with modifiers, from other elements and while a dialog is open", () => {
    const onOpen = vi.fn();
    render(<ListHarness onOpen={onOpen} />);
    const list = screen.getByRole("listbox");
    fireEvent.keyDown(list, { key: "ArrowDown", metaKey: true });
    fireEvent.keyDown(document.getElementById("outside")!, { key: "ArrowDown" });
    expect(selectedName()).toContain("Ada");
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    document.body.append(dialog);
    fireEvent.keyDown(list, { key: "Enter" });
    dialog.remove();
    expect(onOpen).not.toHaveBeenCalled();
  });

  it("shows 'Sonuç yok' when nothing matches", () => {
    render(<ListHarness />);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "xyz" } });
    expect(screen.getByText("Sonuç yok")).toBeInTheDocument();
  });
});

describe("list pane width", () => {
  it.each([
    { stored: "600", expected: 480 },
    { stored: "100", expected: 240 },
    { stored: "abc", expected: 320 },
    { stored: "-5", expected: 320 },
    { stored: null, expected: 320 },
  ])("stored $stored opens at $expected", ({ stored, expected }) => {
    if (stored !== null) localStorage.setItem("musteriler-list-width", stored);
    expect(readListWidth("musteriler-list-width", 320, 240, 480)).toBe(expected);
  });

  it.each([
    { container: null, expected: 480 },
    { container: 600, expected: 360 },
    { container: 300, expected: 240 },
    { container: 2000, expected: 480 },
  ])("a container of $container allows $expected", ({ container, expected }) => {
    expect(effectiveMaxWidth(container, 240, 480)).toBe(expected);
  });

  it("arrow keys on the divider change the width by 16 and store it at once", () => {
    localStorage.setItem("hizmetler-list-width", "300");
    render(<ListDetailLayout storageKey="hizmetler-list-width" list={<div />} detail={<div />} />);
    const divider = screen.getByRole("separator", { name: "Liste genişliği" });
    expect(divider).toHaveAttribute("aria-valuenow", "300");
    fireEvent.keyDown(divider, { key: "ArrowRight" });
    expect(divider).toHaveAttribute("aria-valuenow", "316");
    expect(localStorage.getItem("hizmetler-list-width")).toBe("316");
    for (let i = 0; i < 20; i++) fireEvent.keyDown(divider, { key: "ArrowLeft" });
    expect(divider).toHaveAttribute("aria-valuenow", "240");
    expect(localStorage.getItem("hizmetler-list-width")).toBe("240");
  });

  it("a failing storage write is ignored", () => {
    const spy = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    render(<ListDetailLayout storageKey="x" list={<div />} detail={<div />} />);
    const divider = screen.getByRole("separator");
    expect(() => fireEvent.keyDown(divider, { key: "ArrowRight" })).not.toThrow();
    expect(divider).toHaveAttribute("aria-valuenow", "336");
    spy.mockRestore();
  });
});
