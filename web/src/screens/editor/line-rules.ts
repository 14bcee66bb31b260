// The rules of invoice lines that the section applies on its own: new and copied lines, the VAT of an export
// exemption and its return, the two kinds of discount, and saved-service prices taken into the invoice currency.
import { conversionFor, convertService, type ConversionContext, type PriceConversion } from "../../invoice/price-conversion.ts";
import { discountFromRate, lineTotals, roundMoney } from "../../invoice/money.ts";
import { defaultItemAdvanced, type InvoiceItem, type Service } from "../../records/index.ts";

export function newLineAfter(previous: InvoiceItem | undefined, id: string): InvoiceItem {
  return {
    ...defaultItemAdvanced,
    id,
    name: "",
    quantity: 1,
    unitPrice: 0,
    unitType: previous?.unitType ?? "C62",
    VATRate: previous?.VATRate ?? 20,
  };
}

export function copyOfLine(line: InvoiceItem, id: string): InvoiceItem {
  return { ...line, id };
}

/**
 * One step of the export exemption's VAT: while the type is "ISTISNA" every rate goes to 0 and is remembered by
 * line id; once it is not, each remembered rate comes back to a line still at 0 (a rate chosen by hand stays).
 * `remembered` is updated in place; the result is the new list, or none when nothing changes.
 */
export function exemptionVatStep(
  invoiceType: string,
  items: readonly InvoiceItem[],
  remembered: Map<string, number>,
): InvoiceItem[] | undefined {
  if (invoiceType === "ISTISNA") {
    if (!items.some((item) => item.VATRate !== 0)) return undefined;
    return items.map((item) => {
      if (item.VATRate === 0) return item;
      if (Number.isFinite(item.VATRate)) remembered.set(item.id, item.VATRate);
      return { ...item, VATRate: 0 };
    });
  }
  if (remembered.size === 0) return undefined;
  let changed = false;
  const next = items.map((item) => {
    const rate = remembered.get(item.id);
    if (rate === undefined || item.VATRate !== 0) return item;
    changed = true;
    return { ...item, VATRate: rate };
  });
  remembered.clear();
  return changed ? next : undefined;
}

export type DiscountKind = "percent" | "amount";

export function discountKindOf(line: Pick<InvoiceItem, "discountRate" | "discountAmount">): DiscountKind | undefined {
  if (line.discountRate !== 0) return "percent";
  if (line.discountAmount !== 0) return "amount";
  return undefined;
}

/** The discount fields after a change of quantity or price: a percentage keeps its amount in step. */
export function discountAfterPriceChange(line: InvoiceItem): Pick<InvoiceItem, "discountAmount"> | undefined {
  if (!(line.discountRate > 0)) return undefined;
  const discountAmount = discountFromRate(line, line.discountRate);
  return discountAmount === line.discountAmount ? undefined : { discountAmount };
}

export function switchDiscountKind(line: InvoiceItem, kind: DiscountKind): Pick<InvoiceItem, "discountRate" | "discountAmount"> {
  if (kind === "amount") return { discountRate: 0, discountAmount: line.discountAmount };
  const gross = lineTotals(line).gross;
  const amount = Number.isFinite(line.discountAmount) ? line.discountAmount : 0;
  const rate = gross === 0 ? 0 : roundMoney((amount / gross) * 100);
  return { discountRate: rate, discountAmount: discountFromRate(line, rate) };
}

const shareFormat = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 2 });

/** The line under the discount field: the amount of a percentage, or the share of an amount. */
export function discountDescription(line: InvoiceItem, kind: DiscountKind, formatMoney: (amount: number) => string): string | undefined {
  const { gross, discount } = lineTotals(line);
  if (!(gross > 0) || !(discount > 0)) return undefined;
  return kind === "percent" ? `= ${formatMoney(discount)}` : `= %${shareFormat.format((discount / gross) * 100)}`;
}

/** A saved service's price waiting to be taken into the invoice currency. */
export interface PendingConversion {
  amount: number;
  discountAmount: number;
  from: string;
}

export function settled(conversion: PriceConversion): boolean {
  return conversion.kind === "converted" || conversion.kind === "same";
}

/** The line with a price in the service's currency written in the invoice currency (0 while that cannot be done). */
export function writeConverted(line: InvoiceItem, conversion: PriceConversion): InvoiceItem {
  if (conversion.kind === "same") return line;
  if (conversion.kind === "converted") return convertService(line, conversion);
  return { ...line, unitPrice: 0, discountAmount: 0 };
}

export interface PickedService {
  line: InvoiceItem;
  pending: PendingConversion;
  /** Apply the pending price as soon as the rates allow it. */
  waiting: boolean;
  conversion: PriceConversion;
}

export function pickService(service: Service, lineId: string, context: ConversionContext): PickedService {
  const from = service.currency ?? context.currency;
  const conversion = conversionFor(from, context);
  const { currency: _currency, id: _id, ...fields } = service;
  const line: InvoiceItem = {
    ...defaultItemAdvanced,
    ...fields,
    id: lineId,
    pickedFrom: {
      converted: conversion.kind !== "same",
      ...(service.currency !== undefined ? { currency: service.currency } : {}),
      id: service.id,
    },
  };
  return {
    line: writeConverted(line, conversion),
    pending: { amount: service.unitPrice, discountAmount: service.discountAmount, from },
    waiting: !settled(conversion),
    conversion,
  };
}

/**
 * The line written again from the pending price once the rates allow it: when it was waiting with price 0, or
 * while it still holds the price written from an earlier rate (a rate typed digit by digit must not leave the
 * price of its first digit behind). A price the user typed stays.
 */
export function reconvertLine(
  line: InvoiceItem,
  pending: PendingConversion,
  conversion: PriceConversion,
  state: { waiting: boolean; written: number | undefined },
): InvoiceItem | undefined {
  if (!settled(conversion)) return undefined;
  const untouched = state.waiting ? line.unitPrice === 0 : state.written !== undefined && line.unitPrice === state.written;
  if (!untouched) return undefined;
  const next = writeConverted({ ...line, unitPrice: pending.amount, discountAmount: pending.discountAmount }, conversion);
  return next.unitPrice === line.unitPrice && next.discountAmount === line.discountAmount ? undefined : next;
}

/** Whether the conversion note still describes the line: its price is the converted one (0 while waiting). */
export function noteApplies(line: InvoiceItem, pending: PendingConversion, conversion: PriceConversion): boolean {
  if (conversion.kind === "same") return false;
  if (conversion.kind !== "converted") return line.unitPrice === 0;
  const converted = convertService({ ...line, unitPrice: pending.amount, discountAmount: pending.discountAmount }, conversion);
  return line.unitPrice === converted.unitPrice;
}

export type LineKeyAction = "remove" | "duplicate" | "add";

export interface LineKeyEvent {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  defaultPrevented: boolean;
  isComposing: boolean;
  /** The target is a radio chip or a single-line input. */
  onInputOrRadio: boolean;
}

export function lineKeyAction(event: LineKeyEvent, mac: boolean): LineKeyAction | undefined {
  if (event.isComposing) return undefined;
  const modifier = !event.altKey && (mac ? event.metaKey : event.ctrlKey);
  if (modifier && event.shiftKey && event.key === "Backspace") return "remove";
  if (modifier && !event.shiftKey && (event.key === "d" || event.key === "D")) return "duplicate";
  const anyModifier = event.metaKey || event.ctrlKey || event.altKey || event.shiftKey;
  if (event.key === "Enter" && !anyModifier && event.onInputOrRadio && !event.defaultPrevented) return "add";
  return undefined;
}
