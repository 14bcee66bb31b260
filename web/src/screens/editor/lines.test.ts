import { describe, expect, it } from "vitest";
import { conversionFor, type ConversionContext } from "../../invoice/price-conversion.ts";
import { createBlankItem, type InvoiceItem, type Service } from "../../records/index.ts";
import {
  exemptionVatStep,
  lineKeyAction,
  newLineAfter,
  noteApplies,
  pickService,
  reconvertLine,
  switchDiscountKind,
  type LineKeyEvent,
} from "./line-rules.ts";
import { sameFieldOf } from "./items-section.tsx";

let n = 0;
const line = (over: Partial<InvoiceItem>): InvoiceItem => ({ ...createBlankItem(() => `l${++n}`), ...over });

describe("export exemption VAT", () => {
  it("zeroes every rate and gives them back, keeping a rate chosen by hand", () => {
    const remembered = new Map<string, number>();
    const a = line({ id: "a", VATRate: 20 });
    const b = line({ id: "b", VATRate: 10 });
    const c = line({ id: "c", VATRate: 20 });
    const zeroed = exemptionVatStep("ISTISNA", [a, b, c], remembered)!;
    expect(zeroed.map((item) => item.VATRate)).toEqual([0, 0, 0]);
    expect(exemptionVatStep("ISTISNA", zeroed, remembered)).toBeUndefined();

    const handMade = zeroed.map((item) => (item.id === "c" ? { ...item, VATRate: 1 } : item));
    const restored = exemptionVatStep("SATIS", handMade, remembered)!;
    expect(restored.map((item) => item.VATRate)).toEqual([20, 10, 1]);
    expect(remembered.size).toBe(0);
    expect(exemptionVatStep("SATIS", restored, remembered)).toBeUndefined();
  });

  it("a line added during the exemption stays at 0 afterwards", () => {
    const remembered = new Map<string, number>();
    const zeroed = exemptionVatStep("ISTISNA", [line({ id: "a", VATRate: 20 })], remembered)!;
    const added = [...zeroed, line({ id: "new", VATRate: 0 })];
    expect(exemptionVatStep("SATIS", added, remembered)!.map((item) => item.VATRate)).toEqual([20, 0]);
  });
});

describe("new lines", () => {
  it.each([
    { name: "after a line: its unit and VAT", previous: line({ unitType: "HUR", VATRate: 10 }), unit: "HUR", vat: 10 },
    { name: "with no line before", previous: undefined, unit: "C62", vat: 20 },
  ])("$name", ({ previous, unit, vat }) => {
    const added = newLineAfter(previous, "x");
    expect(added).toMatchObject({ id: "x", name: "", quantity: 1, unitPrice: 0, unitType: unit, VATRate: vat, discountRate: 0 });
  });

  it.each([
    { id: "items[0].unitPrice", to: "items[1].unitPrice" },
    { id: "items[0].name", to: "items[1].name" },
    { id: "items[2].name", to: undefined },
    { id: "recipient.title", to: undefined },
  ])("copy focus from $id", ({ id, to }) => {
    expect(sameFieldOf(id, 0, 1)).toBe(to);
  });
});

describe("discount kinds", () => {
  it.each([
    { name: "10 % to amount keeps the amount", from: { discountRate: 10, discountAmount: 100 }, kind: "amount" as const, to: { discountRate: 0, discountAmount: 100 } },
    { name: "amount to percent computes the rate", from: { discountRate: 0, discountAmount: 250 }, kind: "percent" as const, to: { discountRate: 25, discountAmount: 250 } },
    { name: "a zero gross gives rate 0", from: { quantity: 0, discountRate: 0, discountAmount: 5 }, kind: "percent" as const, to: { discountRate: 0, discountAmount: 0 } },
    { name: "a non-finite amount counts as 0", from: { discountRate: 0, discountAmount: Number.NaN }, kind: "percent" as const, to: { discountRate: 0, discountAmount: 0 } },
  ])("$name", ({ from, kind, to }) => {
    expect(switchDiscountKind(line({ quantity: 1, unitPrice: 1000, ...from }), kind)).toEqual(to);
  });
});

describe("saved service prices", () => {
  const eur: Service = {
    id: "s",
    name: "Danışmanlık",
    quantity: 1,
    unitPrice: 100,
    VATRate: 20,
    unitType: "HUR",
    discountRate: 0,
    discountAmount: 0,
    discountReason: "",
    gtip: "",
    currency: "EUR",
  };
  const tcmb = { publishedOn: new Date(2026, 0, 9), rates: { EUR: 48, USD: 40 } };
  const usd = (rate: number | null): ConversionContext => ({ currency: "USD", rate, rateManual: rate !== null, tcmb, tcmbFailed: false });

  it("a EUR service in a USD invoice without a rate waits at 0, then converts once the rate is typed", () => {
    const picked = pickService(eur, "line-1", usd(null));
    expect(picked.conversion.kind).toBe("waiting");
    expect(picked.waiting).toBe(true);
    expect(picked.line).toMatchObject({ id: "line-1", unitPrice: 0, pickedFrom: { id: "s", currency: "EUR", converted: true } });
    expect(noteApplies(picked.line, picked.pending, picked.conversion)).toBe(true);

    // The rate is typed digit by digit: "4", then "40"; the price follows until the user types one.
    const state = { waiting: picked.waiting, written: undefined as number | undefined };
    const first = reconvertLine(picked.line, picked.pending, conversionFor("EUR", usd(4)), state)!;
    expect(first.unitPrice).toBe(1200);
    state.waiting = false;
    state.written = first.unitPrice;
    const typed = conversionFor("EUR", usd(40));
    const converted = reconvertLine(first, picked.pending, typed, state)!;
    expect(converted.unitPrice).toBe(120);
    expect(reconvertLine(converted, picked.pending, typed, { waiting: false, written: 120 })).toBeUndefined();
    expect(noteApplies(converted, picked.pending, typed)).toBe(true);
    expect(noteApplies({ ...converted, unitPrice: 99 }, picked.pending, typed)).toBe(false);
  });

  it("a price typed by the user is not overwritten when the rate comes or changes", () => {
    const picked = pickService(eur, "line-1", usd(null));
    const rate = conversionFor("EUR", usd(40));
    expect(reconvertLine({ ...picked.line, unitPrice: 50 }, picked.pending, rate, { waiting: true, written: undefined })).toBeUndefined();
    expect(reconvertLine({ ...picked.line, unitPrice: 50 }, picked.pending, rate, { waiting: false, written: 1200 })).toBeUndefined();
  });

  it("a service in the invoice currency is taken as it is", () => {
    const picked = pickService({ ...eur, currency: "USD" }, "line-1", usd(null));
    expect(picked.conversion.kind).toBe("same");
    expect(picked.line.unitPrice).toBe(100);
    expect(picked.line.pickedFrom?.converted).toBe(false);
    expect(picked.waiting).toBe(false);
  });
});

describe("line keys", () => {
  const base: LineKeyEvent = {
    key: "Enter",
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    defaultPrevented: false,
    isComposing: false,
    onInputOrRadio: true,
  };
  it.each([
    { name: "Enter in an input adds", event: {}, mac: false, action: "add" },
    { name: "Enter handled already", event: { defaultPrevented: true }, mac: false, action: undefined },
    { name: "Enter in a textarea", event: { onInputOrRadio: false }, mac: false, action: undefined },
    { name: "Shift+Enter", event: { shiftKey: true }, mac: false, action: undefined },
    { name: "Ctrl+D duplicates on Linux", event: { key: "d", ctrlKey: true }, mac: false, action: "duplicate" },
    { name: "Ctrl+Shift+D does not", event: { key: "D", ctrlKey: true, shiftKey: true }, mac: false, action: undefined },
    { name: "Meta+D does nothing on Linux", event: { key: "d", metaKey: true }, mac: false, action: undefined },
    { name: "Cmd+D duplicates on macOS", event: { key: "D", metaKey: true }, mac: true, action: "duplicate" },
    { name: "Ctrl+Shift+Backspace removes", event: { key: "Backspace", ctrlKey: true, shiftKey: true }, mac: false, action: "remove" },
    { name: "with Alt nothing", event: { key: "Backspace", ctrlKey: true, shiftKey: true, altKey: true }, mac: false, action: undefined },
    { name: "during composition nothing", event: { isComposing: true }, mac: false, action: undefined },
  ])("$name", ({ event, mac, action }) => {
    expect(lineKeyAction({ ...base, ...event }, mac)).toBe(action);
  });
});
