import { describe, expect, it, vi } from "vitest";

import { getInvoiceDueDate, setInvoiceDueDate } from "./due-dates";
import { LimitedStorage, storageWith } from "./fakes.test-support";

describe("due dates", () => {
  it("stores, replaces and removes a due date", () => {
    const storage = storageWith({ "fatura-due-dates": { keep: "01/01/2026" } });
    setInvoiceDueDate("e1", "15/03/2026", storage);
    setInvoiceDueDate("e1", "16/03/2026", storage);
    expect(getInvoiceDueDate("e1", storage)).toBe("16/03/2026");
    setInvoiceDueDate("e1", "", storage);
    expect(getInvoiceDueDate("e1", storage)).toBeUndefined();
    expect(JSON.parse(storage.getItem("fatura-due-dates")!)).toEqual({ keep: "01/01/2026" });
  });

  it.each(["{not json", "[1]", '"text"', "null"])("stored %j counts as empty and is replaced on the next write", (text) => {
    const storage = storageWith({ "fatura-due-dates": text });
    expect(getInvoiceDueDate("e1", storage)).toBeUndefined();
    setInvoiceDueDate("e1", "15/03/2026", storage);
    expect(JSON.parse(storage.getItem("fatura-due-dates")!)).toEqual({ e1: "15/03/2026" });
  });

  it("swallows a storage failure", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const storage = new LimitedStorage(10);
    expect(() => setInvoiceDueDate("e1", "15/03/2026", storage)).not.toThrow();
    expect(getInvoiceDueDate("e1", storage)).toBeUndefined();
    expect(getInvoiceDueDate("constructor", storage)).toBeUndefined();
  });
});
