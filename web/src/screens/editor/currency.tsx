// Currency choice widgets shared by the editor and the services screen.
import { currencyOptions, PREFERRED_CURRENCIES } from "../../invoice/currencies.ts";
import { ItemCombobox } from "../../form/item-combobox.tsx";
import { matchesSearch } from "@korvane/ui";

export const MAIN_CURRENCY_OPTIONS: readonly { value: string; label: string }[] = PREFERRED_CURRENCIES.map((code) => ({
  value: code,
  label: code,
}));

export const OTHER_CURRENCY_OPTIONS = currencyOptions.filter((option) => !PREFERRED_CURRENCIES.includes(option.value));

export function OtherCurrencyCombobox({
  id,
  onChange,
  value,
  autoFocus,
}: {
  id?: string;
  onChange: (code: string) => void;
  value: string;
  autoFocus?: boolean;
}) {
  return (
    <ItemCombobox
      items={OTHER_CURRENCY_OPTIONS}
      value={value}
      onValueChange={(code) => {
        if (code !== "") onChange(code);
      }}
      aria-label="Diğer para birimi"
      placeholder="Para birimi ara"
      emptyText="Para birimi bulunamadı"
      filter={(item, query) => matchesSearch(query, item.label)}
      {...(id !== undefined ? { id } : {})}
      {...(autoFocus !== undefined ? { autoFocus } : {})}
    />
  );
}

const symbols = new Map<string, string>();

/** The narrow symbol of a currency in Turkish formatting ("₺" for TRY), or the code itself when there is none. */
export function currencySymbol(code: string): string {
  let symbol = symbols.get(code);
  if (symbol === undefined) {
    try {
      const parts = new Intl.NumberFormat("tr-TR", { style: "currency", currency: code, currencyDisplay: "narrowSymbol" }).formatToParts(0);
      symbol = parts.find((part) => part.type === "currency")?.value ?? code;
    } catch {
      symbol = code;
    }
    symbols.set(code, symbol);
  }
  return symbol;
}
