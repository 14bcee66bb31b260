import { ChoiceChips, Input } from "@korvane/ui";
import { CURRENCIES, PREFERRED_CURRENCIES } from "../../invoice/currencies";

/** The main currencies as chips and any other by its code; a code that is no currency is not taken. */
export function CurrencyChips({
  labelledBy,
  value,
  onChange,
}: {
  labelledBy: string;
  value: string | undefined;
  onChange: (currency: string) => void;
}) {
  const main = PREFERRED_CURRENCIES;
  return (
    <ChoiceChips
      aria-labelledby={labelledBy}
      options={main.map((code) => ({ value: code, label: code }))}
      value={value ?? null}
      onValueChange={(currency) => currency && onChange(currency)}
      other={{
        label: "Diğer",
        render: (props) => (
          <Input
            {...props}
            aria-label="Diğer para birimi"
            placeholder="Para birimi ara"
            defaultValue={value && !main.includes(value) ? value : ""}
            onChange={(event) => {
              const code = event.currentTarget.value.trim().toLocaleUpperCase("tr");
              if (CURRENCIES.some((row) => row.value === code)) onChange(code);
            }}
          />
        ),
      }}
    />
  );
}
