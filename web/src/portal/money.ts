// Amounts as the portal's draft form wants them.
import { roundMoney } from "../invoice/money";

/** Two decimals, "." as the point, no grouping; never "-0.00". */
export function moneyText(value: number): string {
  const rounded = roundMoney(value);
  return (rounded === 0 ? 0 : rounded).toFixed(2);
}

/** Eight decimals, trailing zeros removed while more than two remain. */
export function unitPriceText(value: number): string {
  let text = value.toFixed(8);
  while (/\.\d{3,}$/.test(text) && text.endsWith("0")) text = text.slice(0, -1);
  return text;
}
