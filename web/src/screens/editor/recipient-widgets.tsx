// Small recipient widgets, also used by the customers screen: the tax-number field, the country picker, the
// PDF language chips and the foreign-customer switch.
import * as stylex from "@stylexjs/stylex";
import { Button, ChoiceChips, Input, Switch, sx, type StyleEntry } from "@korvane/ui";
import { useRef, type ReactNode } from "react";
import { countryMatches, countryOptions, type CountryOption } from "../../invoice/countries.ts";
import type { PdfLanguage } from "../../invoice/reference.ts";
import { compactTaxId, taxIdKind, UNDISCLOSED_TCKN, type TaxIdKind } from "../../invoice/tax-ids.ts";
import { CheckMark } from "../../form/fields.tsx";
import { FormField } from "../../form/form-field.tsx";
import { ItemCombobox } from "../../form/item-combobox.tsx";
import { TEXT_LIMITS } from "../../records/text-limits";

const styles = stylex.create({
  withMark: { position: "relative", width: "100%" },
  tabular: { fontVariantNumeric: "tabular-nums" },
  switchRow: { display: "flex", alignItems: "flex-start", gap: ".75rem" },
  switchText: { display: "flex", flexDirection: "column", gap: ".25rem" },
  switchLabel: { fontSize: ".875rem", fontWeight: 500 },
  switchDescription: { fontSize: ".8125rem", color: "var(--muted-foreground)" },
});

const KIND_TEXT: Record<TaxIdKind, string> = {
  vkn: "VKN",
  tckn: "TCKN",
  foreign: "Yurt dışındaki müşteri numarası",
  undisclosed: "TCKN vermeyen kişi",
};

export function taxIdDescription(value: string): string {
  const kind = taxIdKind(value);
  return kind ? KIND_TEXT[kind] : "Şirketse VKN, kişiyse TCKN";
}

export interface TaxIdFieldProps {
  children?: ReactNode;
  error?: string | undefined;
  id: string;
  onBlur?: () => void;
  onValueChange: (value: string) => void;
  value: string;
  warning?: string | undefined;
}

export function TaxIdField({ children, error, id, onBlur, onValueChange, value, warning }: TaxIdFieldProps) {
  const input = useRef<HTMLInputElement | null>(null);
  const recognised = taxIdKind(value) !== undefined;
  return (
    <>
      <FormField id={id} label="VKN / TCKN" description={taxIdDescription(value)} error={error} warning={warning}>
        {(describedBy) => (
          <div {...sx(styles.withMark)}>
            <Input
              ref={input}
              id={id}
              inputMode="numeric"
              maxLength={TEXT_LIMITS.taxIdInput}
              placeholder="1234567890"
              autoComplete="off"
              spellCheck={false}
              value={value}
              onChange={(event) => onValueChange(compactTaxId(event.target.value))}
              onBlur={onBlur}
              aria-describedby={describedBy}
              aria-invalid={error !== undefined || undefined}
              style={styles.tabular}
            />
            {recognised && error === undefined && <CheckMark />}
          </div>
        )}
      </FormField>
      {value === "" && (
        <Button
          variant="link"
          onClick={() => {
            onValueChange(UNDISCLOSED_TCKN);
            input.current?.focus();
          }}
        >
          TCKN vermek istemiyor
        </Button>
      )}
      {children}
    </>
  );
}

export const countrySecondary = (option: CountryOption) => (option.en && option.en !== option.label ? option.en : undefined);

export interface CountryComboboxProps {
  describedBy?: string | undefined;
  id?: string;
  invalid?: boolean;
  onValueChange: (value: string) => void;
  value: string;
}

export function CountryCombobox({ describedBy, id, invalid, onValueChange, value }: CountryComboboxProps) {
  return (
    <ItemCombobox<CountryOption>
      items={countryOptions}
      value={value}
      onValueChange={onValueChange}
      filter={countryMatches}
      clearable
      placeholder="Ülke seç"
      emptyText="Ülke bulunamadı"
      secondary={countrySecondary}
      describedBy={describedBy}
      invalid={invalid === true}
      {...(id !== undefined ? { id } : {})}
    />
  );
}

export const PDF_LANGUAGE_OPTIONS: { value: PdfLanguage; label: string; description: string }[] = [
  { value: "tr", label: "TR", description: "Türkçe" },
  { value: "en", label: "EN", description: "İngilizce" },
  { value: "both", label: "TR+EN", description: "Türkçe ve İngilizce" },
];

export interface PDFLanguageChipsProps {
  "aria-labelledby"?: string;
  id?: string;
  onChange: (value: PdfLanguage) => void;
  size?: "md" | "sm";
  style?: StyleEntry;
  value: PdfLanguage;
}

export function PDFLanguageChips({ "aria-labelledby": labelledBy, id, onChange, size = "md", style, value }: PDFLanguageChipsProps) {
  return (
    <div {...sx(style)}>
      <ChoiceChips<PdfLanguage>
        options={PDF_LANGUAGE_OPTIONS}
        value={value}
        onValueChange={(next) => {
          if (next) onChange(next);
        }}
        size={size}
        {...(id !== undefined ? { id } : {})}
        {...(labelledBy ? { "aria-labelledby": labelledBy } : { "aria-label": "PDF dili" })}
      />
    </div>
  );
}

export interface SwitchRowProps {
  checked: boolean;
  id: string;
  onCheckedChange: (checked: boolean) => void;
  style?: StyleEntry;
}

export function SwitchRow({ checked, id, onCheckedChange, style }: SwitchRowProps) {
  return (
    <div {...sx(styles.switchRow, style)}>
      <Switch id={id} checked={checked} onCheckedChange={onCheckedChange} aria-describedby={`${id}-description`} />
      <div {...sx(styles.switchText)}>
        <label htmlFor={id} {...sx(styles.switchLabel)}>
          Yurt dışı müşteri
        </label>
        <span id={`${id}-description`} {...sx(styles.switchDescription)}>
          VKN yerine GİB’in yurt dışı numarası 2222222222 gider, vergi dairesi gerekmez.
        </span>
      </div>
    </div>
  );
}
