// Amounts as the portal's draft form wants them.
import { isSendableAmount, roundMoney } from "../invoice/money";

/** Two decimals, "." as the point, no grouping; never "-0.00", and never an amount too large to write exactly. */
export function moneyText(value: number): string {
  if (!isSendableAmount(value)) throw new RangeError(`Tutar GİB’e yazılamıyor: ${value}`);
  const rounded = roundMoney(value);
  return (rounded === 0 ? 0 : rounded).toFixed(2);
}

/** Eight decimals, trailing zeros removed while more than two remain. */
export function unitPriceText(value: number): string {
  if (!isSendableAmount(value)) throw new RangeError(`Birim fiyat GİB’e yazılamıyor: ${value}`);
  let text = value.toFixed(8);
  while (/\.\d{3,}$/.test(text) && text.endsWith("0")) text = text.slice(0, -1);
  return text;
}
