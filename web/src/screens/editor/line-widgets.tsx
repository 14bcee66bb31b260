// Line widgets shared with the customers and services screens: the VAT rate and unit choices.
import { NumberInput, type NumberInputProps } from "@korvane/ui";
import type { FocusEvent } from "react";
import { parseTurkishNumber } from "../../invoice/numbers.ts";
import { VAT_RATES } from "../../invoice/reference.ts";
import { matchesSearch } from "@korvane/ui";
import { QUICK_UNITS, UNITS, unitLabel } from "../../invoice/units.ts";
import { ItemCombobox } from "../../form/item-combobox.tsx";

export const VAT_RATE_OPTIONS: readonly { value: number; label: string }[] = VAT_RATES.map((rate) => ({ value: rate, label: `%${rate}` }));

export const UNIT_OPTIONS: readonly { value: string; label: string }[] = QUICK_UNITS.map((code) => ({
  value: code,
  label: unitLabel(code) ?? code,
}));

const vatFormat = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 4, useGrouping: false });

/** A VAT percentage as typed: a "%" the user adds is ignored. */
export function parseVatRate(text: string): number | null {
  return parseTurkishNumber(text.replace(/%/gu, "").trim()) ?? null;
}

export type VATRateInputProps = Omit<NumberInputProps, "parse" | "format" | "min" | "max" | "allowExpressions" | "suffix">;

export function VATRateInput({ onFocus, ...props }: VATRateInputProps) {
  return (
    <NumberInput
      {...props}
      parse={parseVatRate}
      format={(value) => vatFormat.format(value)}
      min={0}
      max={100}
      allowExpressions={false}
      suffix="%"
      onFocus={(event: FocusEvent<HTMLInputElement>) => {
        event.currentTarget.select();
        onFocus?.(event);
      }}
    />
  );
}

export interface UnitComboboxProps {
  "aria-labelledby"?: string;
  autoFocus?: boolean;
  id?: string;
  onValueChange: (code: string) => void;
  value: string;
}

export function UnitCombobox({ "aria-labelledby": labelledBy, autoFocus, id, onValueChange, value }: UnitComboboxProps) {
  return (
    <ItemCombobox
      items={UNITS}
      value={value}
      onValueChange={(code) => {
        if (code !== "") onValueChange(code);
      }}
      placeholder="Birim ara"
      emptyText="Birim bulunamadı"
      filter={(unit, query) => matchesSearch(query, unit.label, unit.value)}
      secondary={(unit) => unit.value}
      {...(labelledBy !== undefined ? { "aria-labelledby": labelledBy } : {})}
      {...(autoFocus !== undefined ? { autoFocus } : {})}
      {...(id !== undefined ? { id } : {})}
    />
  );
}
