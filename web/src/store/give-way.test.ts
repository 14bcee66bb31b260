import { afterEach, describe, expect, it } from "vitest";
import { storageWith } from "./fakes.test-support";
import { registerGiveWay } from "./give-way";
import { setItemWithRoom } from "./storage";

describe("what gives way when the storage is full", () => {
  const removals: (() => void)[] = [];
  afterEach(() => removals.splice(0).forEach((remove) => remove()));

  // Each owner frees one of its keys per step; `asked` records the steps in the order they ran.
  function owner(order: number, keys: string[], asked: string[]) {
    removals.push(
      registerGiveWay(order, (storage) => {
        const key = keys.find((candidate) => storage.getItem(candidate) !== null);
        asked.push(key ?? `${order}:none`);
        if (key === undefined) return false;
        storage.removeItem(key);
        return true;
      }),
    );
  }

  it("asks the owners by their order, not by when they registered, after the week caches, each until the write fits", () => {
    const storage = storageWith(
      { "korvane-invoice-weeks:1": "w".repeat(20), low1: "a".repeat(20), low2: "b".repeat(20), high: "c".repeat(20) },
      130,
    );
    const asked: string[] = [];
    owner(20, ["high"], asked);
    owner(10, ["low1", "low2"], asked);
    setItemWithRoom(storage, "fatura-entities", "y".repeat(110));
    expect(asked).toEqual(["low1", "low2", "10:none", "high"]);
    expect(storage.getItem("korvane-invoice-weeks:1")).toBeNull();
    expect(storage.getItem("fatura-entities")).toHaveLength(110);
  });

  it("stops asking as soon as the write fits and leaves the later owners' data alone", () => {
    const storage = storageWith({ low: "a".repeat(30), high: "c".repeat(30) }, 100);
    const asked: string[] = [];
    owner(10, ["low"], asked);
    owner(20, ["high"], asked);
    setItemWithRoom(storage, "fatura-entities", "y".repeat(50));
    expect(asked).toEqual(["low"]);
    expect(storage.getItem("high")).toHaveLength(30);
  });

  it("gives the storage's failure when every owner has given all it can", () => {
    const storage = storageWith({ low: "a".repeat(30) }, 100);
    const asked: string[] = [];
    owner(10, ["low"], asked);
    expect(() => setItemWithRoom(storage, "fatura-entities", "y".repeat(150))).toThrow(
      expect.objectContaining({ name: "QuotaExceededError" }),
    );
    expect(asked).toEqual(["low", "10:none"]);
  });
});
