import { describe, expect, it, vi } from "vitest";

import { backupKey, readJson, setItemWithRoom, writeJson } from "./storage";
import { storageWith } from "./fakes.test-support";

describe("setItemWithRoom", () => {
  it("frees the invoice week caches when the storage is full and tries once more", () => {
    const storage = storageWith({ "korvane-invoice-weeks:1": "x".repeat(60), "korvane-mcp": "{}" }, 100);
    setItemWithRoom(storage, "fatura-entities", "y".repeat(50));
    expect(storage.getItem("fatura-entities")).toHaveLength(50);
    expect(storage.getItem("korvane-invoice-weeks:1")).toBeNull();
    expect(storage.getItem("korvane-mcp")).toBe("{}");
  });

  it("lets the failure through when nothing can be freed or room is still short", () => {
    const storage = storageWith({ "korvane-invoice-weeks:1": "x".repeat(10) }, 100);
    expect(() => setItemWithRoom(storage, "k", "y".repeat(200))).toThrow(expect.objectContaining({ name: "QuotaExceededError" }));
    expect(() => setItemWithRoom(storage, "k", "y".repeat(200))).toThrow(expect.objectContaining({ name: "QuotaExceededError" }));
  });

  it("frees nothing for a failure other than a full storage", () => {
    const storage = storageWith({ "korvane-invoice-weeks:1": "[]" });
    const setItem = vi.spyOn(storage, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(() => setItemWithRoom(storage, "k", "v")).toThrow("denied");
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(storage.getItem("korvane-invoice-weeks:1")).toBe("[]");
  });
});

describe("unparsable stored text", () => {
  it("is kept under a backup key before it is written over", () => {
    const storage = storageWith({ "fatura-due-dates": "{oops" });
    expect(readJson(storage, "fatura-due-dates")).toBeUndefined();
    writeJson(storage, "fatura-due-dates", { a: "01/02/2026" });
    expect(storage.getItem(backupKey("fatura-due-dates", "{oops"))).toBe("{oops");
    expect(storage.getItem("fatura-due-dates")).toBe('{"a":"01/02/2026"}');
  });

  it("is not written over while its backup cannot be stored", () => {
    const text = "[" + "z".repeat(40);
    const storage = storageWith({ "fatura-entities": text }, 70);
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(readJson(storage, "fatura-entities")).toBeUndefined();
    expect(() => writeJson(storage, "fatura-entities", [])).toThrow("could not be backed up");
    expect(storage.getItem("fatura-entities")).toBe(text);

    storage.limit = 1000;
    writeJson(storage, "fatura-entities", []);
    expect(storage.getItem(backupKey("fatura-entities", text))).toBe(text);
    expect(storage.getItem("fatura-entities")).toBe("[]");
  });

  it("gives different texts different backups", () => {
    expect(backupKey("k", "{a")).not.toBe(backupKey("k", "{b"));
    expect(backupKey("k", "{a")).toMatch(/^k\.unreadable-[0-9a-f]{8}$/);
  });
});
