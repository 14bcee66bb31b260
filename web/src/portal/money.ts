// Amounts as the portal's draft form wants them. Rounding is half away from zero on the decimal
// value the user sees (1.005 is 1.01), which plain binary rounding would miss.

export function roundMoney(value: number): number {
  if (!Number.isFinite(value)) return value;
  const scaled = Number((Math.abs(value) * 100).toPrecision(15));
  const rounded = Math.round(scaled) / 100;
  return value < 0 ? -rounded : rounded;
}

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
