const NUMBER = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 4 });
const MONEY = new Intl.NumberFormat("tr-TR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function formatNumber(value: number): string {
  return NUMBER.format(value);
}

export function formatMoney(amount: number, currency?: string | null): string {
  if (!currency) return MONEY.format(amount);
  try {
    return new Intl.NumberFormat("tr-TR", { style: "currency", currency }).format(amount);
  } catch {
    return `${MONEY.format(amount)} ${currency}`;
  }
}

export interface CodeLabel {
  value: string;
  label: string;
}

/**
 * The reference tables live with the invoice rules; the caller passes them so the kit does not depend on the
 * application.
 */
export function invoiceTypeLabel(code: string, types: readonly CodeLabel[]): string {
  const text = (types.find((type) => type.value === code)?.label ?? code).toLocaleLowerCase("tr-TR");
  return text.charAt(0).toLocaleUpperCase("tr-TR") + text.slice(1);
}

export function unitLabel(code: string, units: readonly CodeLabel[]): string {
  return units.find((unit) => unit.value === code)?.label ?? code;
}
