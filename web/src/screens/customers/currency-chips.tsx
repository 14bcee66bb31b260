import { ChoiceChips } from "@korvane/ui";
import { PREFERRED_CURRENCIES } from "../../invoice/currencies";
import { MAIN_CURRENCY_OPTIONS, OtherCurrencyCombobox } from "../editor/currency";

/** The main currencies as chips and any other from the list of currencies. */
export function CurrencyChips({
  labelledBy,
  value,
  onChange,
}: {
  labelledBy: string;
  value: string | undefined;
  onChange: (currency: string) => void;
}) {
  return (
    <ChoiceChips
      aria-labelledby={labelledBy}
      options={MAIN_CURRENCY_OPTIONS}
      value={value ?? null}
      onValueChange={(currency) => currency && onChange(currency)}
      other={{
        label: "Diğer",
        render: ({ id, autoFocus }) => (
          <OtherCurrencyCombobox id={id} autoFocus={autoFocus} value={value && !PREFERRED_CURRENCIES.includes(value) ? value : ""} onChange={onChange} />
        ),
      }}
    />
  );
}
