// The field components registered with the editor's form: each reads its bound field, wraps the kit's control
// in a FormField row and translates between the stored value (texts, numbers) and the control. No business
// rules live here.
import * as stylex from "@stylexjs/stylex";
import {
  ChoiceChips,
  DATE_INPUT_HINT,
  DateInput,
  formatCalendarDate,
  formatNumber,
  Input,
  MaskedInput,
  NumberInput,
  parseCalendarDate,
  parseTurkishDate,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  sx,
  Textarea,
  type CalendarDate,
  type ChoiceOption,
  type ChoiceOtherProps,
  type DatePreset,
  type StyleEntry,
} from "@korvane/ui";
import { Check } from "lucide-react";
import type { MaskitoOptions } from "@maskito/core";
import type { HTMLAttributes, ReactNode } from "react";
import { parseTurkishNumber } from "../invoice/numbers.ts";
import { useFieldContext } from "./contexts.ts";
import { useFieldError } from "./field-error.ts";
import { FormField, formFieldIds } from "./form-field.tsx";
import { ItemCombobox, type ComboItem } from "./item-combobox.tsx";
import { SuggestBox, type Suggestion } from "./suggest-input.tsx";
import { lowerTurkish } from "../invoice/turkish.ts";
import { useToday } from "./today.ts";
import { TEXT_LIMITS } from "../records/text-limits";

const styles = stylex.create({
  tabular: { fontVariantNumeric: "tabular-nums" },
  withMark: { position: "relative", width: "100%" },
  mark: {
    position: "absolute",
    insetInlineEnd: ".75rem",
    top: "50%",
    transform: "translateY(-50%)",
    width: "1rem",
    height: "1rem",
    color: "var(--success, var(--primary))",
    pointerEvents: "none",
  },
});

/** What every field component takes besides its own options. */
export interface FieldRowProps {
  label?: ReactNode;
  description?: ReactNode;
  warning?: string | undefined;
  compact?: boolean;
  style?: StyleEntry;
  /** The error is shown by the caller, in a place wider than the field's own cell (see `FieldErrorBelow`). */
  errorOutside?: boolean;
}

function rowProps({ label, description, warning, compact, style, errorOutside }: FieldRowProps) {
  return { label, description, warning, compact, style, errorOutside };
}

export function parseNumberText(text: string): number | null {
  return parseTurkishNumber(text) ?? null;
}

export function toCalendarDate(date: Date): CalendarDate {
  return parseCalendarDate(
    `${String(date.getDate()).padStart(2, "0")}/${String(date.getMonth() + 1).padStart(2, "0")}/${date.getFullYear()}`,
  )!;
}

/** A stored date: DD/MM/YYYY or DD-MM-YYYY. */
export function readStoredDate(text: string): CalendarDate | null {
  return parseCalendarDate(text.trim());
}

export function CheckMark() {
  return <Check aria-hidden="true" {...sx(styles.mark)} />;
}

export function SelectField({ items, ...row }: FieldRowProps & { items: readonly ComboItem[] }) {
  const field = useFieldContext<string>();
  const error = useFieldError();
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <Select
          value={field.state.value}
          onValueChange={(value) => {
            if (typeof value === "string" && value !== "") field.handleChange(value);
          }}
          items={items as ComboItem[]}
        >
          <SelectTrigger
            id={field.name}
            aria-describedby={describedBy}
            aria-invalid={error !== undefined || undefined}
            onBlur={field.handleBlur}
          >
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {items.map((item) => (
              <SelectItem key={item.value} value={item.value}>
                {item.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      )}
    </FormField>
  );
}

export interface ChoiceFieldProps<T> extends FieldRowProps {
  options: ReadonlyArray<ChoiceOption<T>>;
  disabled?: boolean;
  other?: { label: ReactNode; render: (props: ChoiceOtherProps) => ReactNode };
  size?: "md" | "sm";
}

export function ChoiceField<T>({ options, disabled, other, size, ...row }: ChoiceFieldProps<T>) {
  const field = useFieldContext<T>();
  const error = useFieldError();
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <ChoiceChips<T>
          id={field.name}
          options={options}
          value={field.state.value}
          onValueChange={(value) => {
            field.handleChange(value);
            field.handleBlur();
          }}
          disabled={disabled}
          size={size}
          aria-labelledby={formFieldIds(field.name).label}
          aria-describedby={describedBy}
          aria-invalid={error !== undefined || undefined}
          {...(other ? { other } : {})}
        />
      )}
    </FormField>
  );
}

export interface ComboboxFieldProps<T extends ComboItem> extends FieldRowProps {
  items: readonly T[];
  clearable?: boolean;
  emptyText?: string;
  filter?: (item: T, query: string) => boolean;
  itemLabel?: (item: T) => string;
  placeholder?: string;
  secondary?: (item: T) => string | undefined;
}

export function ComboboxField<T extends ComboItem>({
  items,
  clearable,
  emptyText,
  filter,
  itemLabel,
  placeholder,
  secondary,
  ...row
}: ComboboxFieldProps<T>) {
  const field = useFieldContext<string>();
  const error = useFieldError();
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <ItemCombobox<T>
          id={field.name}
          items={items}
          value={field.state.value}
          onValueChange={(value) => field.handleChange(value)}
          onBlur={field.handleBlur}
          describedBy={describedBy}
          invalid={error !== undefined}
          {...(clearable !== undefined ? { clearable } : {})}
          {...(emptyText !== undefined ? { emptyText } : {})}
          {...(filter ? { filter } : {})}
          {...(itemLabel ? { itemLabel } : {})}
          {...(placeholder !== undefined ? { placeholder } : {})}
          {...(secondary ? { secondary } : {})}
        />
      )}
    </FormField>
  );
}

/** Suggestions whose Turkish lower-cased label contains the typed text but is not equal to it. */
export function matchingSuggestions(suggestions: readonly Suggestion[], text: string): Suggestion[] {
  const typed = lowerTurkish(text.trim());
  return suggestions.filter((suggestion) => {
    const label = lowerTurkish(suggestion.label);
    return label.includes(typed) && label !== typed;
  });
}

export interface SuggestFieldProps extends FieldRowProps {
  suggestions: readonly Suggestion[];
  onPick?: (suggestion: Suggestion) => void;
  placeholder?: string;
}

export function SuggestField({ suggestions, onPick, placeholder, ...row }: SuggestFieldProps) {
  const field = useFieldContext<string>();
  const error = useFieldError({ typed: true });
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <SuggestBox
          id={field.name}
          value={field.state.value}
          onValueChange={(text) => field.handleChange(text)}
          suggestions={matchingSuggestions(suggestions, field.state.value)}
          describedBy={describedBy}
          invalid={error !== undefined}
          onBlur={field.handleBlur}
          {...(onPick ? { onPick } : {})}
          {...(placeholder !== undefined ? { placeholder } : {})}
        />
      )}
    </FormField>
  );
}

export interface DateFieldProps extends FieldRowProps {
  allowFuture?: boolean;
  bias?: "past" | "future";
  emptyIsToday?: boolean;
  presets?: ReadonlyArray<DatePreset>;
}

export function DateField({ allowFuture = false, bias, emptyIsToday = false, presets, ...row }: DateFieldProps) {
  const field = useFieldContext<string>();
  const error = useFieldError();
  const today = toCalendarDate(useToday());
  const stored = readStoredDate(field.state.value);
  const shown = stored ?? (emptyIsToday && field.state.value.trim() === "" ? today : null);
  const direction = bias ?? (allowFuture ? "future" : "past");
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <DateInput
          id={field.name}
          value={shown}
          onChange={(date) => {
            field.handleChange(date ? formatCalendarDate(date) : "");
            field.handleBlur();
          }}
          maxValue={allowFuture ? null : today}
          parseText={(text, reference) => parseTurkishDate(text, reference, direction)}
          textHint={DATE_INPUT_HINT}
          invalid={error !== undefined}
          aria-labelledby={formFieldIds(field.name).label}
          aria-describedby={describedBy}
          onBlur={field.handleBlur}
          {...(presets ? { presets } : {})}
        />
      )}
    </FormField>
  );
}

export function TimeField(row: FieldRowProps) {
  const field = useFieldContext<string>();
  const error = useFieldError();
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <Input
          id={field.name}
          type="time"
          step={60}
          value={field.state.value.slice(0, 5)}
          onChange={(event) => field.handleChange(event.target.value)}
          onBlur={field.handleBlur}
          aria-describedby={describedBy}
          aria-invalid={error !== undefined || undefined}
          style={styles.tabular}
        />
      )}
    </FormField>
  );
}

export interface MaskedFieldProps extends FieldRowProps {
  mask: MaskitoOptions;
  autoComplete?: string;
  inputMode?: HTMLAttributes<HTMLInputElement>["inputMode"];
  isValid?: (text: string) => boolean;
  placeholder?: string;
}

export function MaskedField({ mask, autoComplete = "off", inputMode, isValid, placeholder, ...row }: MaskedFieldProps) {
  const field = useFieldContext<string>();
  const error = useFieldError({ typed: true });
  const valid = error === undefined && isValid?.(field.state.value) === true;
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <div {...sx(styles.withMark)}>
          <MaskedInput
            id={field.name}
            mask={mask}
            value={field.state.value}
            onInput={(event) => field.handleChange(event.currentTarget.value)}
            onChange={() => {}}
            onBlur={field.handleBlur}
            autoComplete={autoComplete}
            inputMode={inputMode}
            placeholder={placeholder}
            aria-describedby={describedBy}
            aria-invalid={error !== undefined || undefined}
            style={styles.tabular}
          />
          {valid && <CheckMark />}
        </div>
      )}
    </FormField>
  );
}

export interface NumberFieldProps extends FieldRowProps {
  allowExpressions?: boolean;
  blankZero?: boolean;
  format?: (value: number) => string;
  fractionDigits?: number;
  largeStep?: number;
  max?: number;
  min?: number;
  placeholder?: string;
  step?: number;
  steppers?: boolean;
  suffix?: ReactNode;
  onValueChange?: (value: number) => void;
}

export function plainNumberFormat(fractionDigits: number): (value: number) => string {
  const format = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: fractionDigits, useGrouping: false });
  return (value) => format.format(value);
}

/** What a finite number becomes once it is shown by its format and read back; none when nothing changes. */
export function normalisedNumber(value: number, format: (value: number) => string): number | undefined {
  if (!Number.isFinite(value)) return undefined;
  const shown = parseTurkishNumber(format(value));
  return shown !== undefined && shown !== value ? shown : undefined;
}

export function NumberField({
  allowExpressions,
  blankZero = false,
  format,
  fractionDigits = 4,
  largeStep,
  max,
  min,
  placeholder,
  step,
  steppers,
  suffix,
  onValueChange,
  ...row
}: NumberFieldProps) {
  const field = useFieldContext<number>();
  const error = useFieldError({ typed: true });
  const shownFormat = format ?? plainNumberFormat(fractionDigits);
  const normalise = () => {
    const next = normalisedNumber(field.state.value, shownFormat);
    if (next !== undefined) {
      field.handleChange(next);
      onValueChange?.(next);
    }
  };
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <NumberInput
          id={field.name}
          value={field.state.value}
          onValueChange={(value) => {
            field.handleChange(value);
            onValueChange?.(value);
          }}
          parse={parseNumberText}
          format={shownFormat}
          blankZero={blankZero}
          onBlur={() => {
            normalise();
            field.handleBlur();
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter") normalise();
          }}
          aria-describedby={describedBy}
          aria-invalid={error !== undefined || undefined}
          style={styles.tabular}
          {...(allowExpressions !== undefined ? { allowExpressions } : {})}
          {...(largeStep !== undefined ? { largeStep } : {})}
          {...(max !== undefined ? { max } : {})}
          {...(min !== undefined ? { min } : {})}
          {...(placeholder !== undefined ? { placeholder } : {})}
          {...(step !== undefined ? { step } : {})}
          {...(steppers !== undefined ? { steppers } : {})}
          {...(suffix !== undefined ? { suffix } : {})}
        />
      )}
    </FormField>
  );
}

export interface TextFieldProps extends FieldRowProps {
  autoComplete?: string;
  inputMode?: HTMLAttributes<HTMLInputElement>["inputMode"];
  maxLength?: number;
  placeholder?: string;
  spellCheck?: boolean;
}

export function TextField({ autoComplete = "off", inputMode, maxLength = TEXT_LIMITS.text, placeholder, spellCheck = false, ...row }: TextFieldProps) {
  const field = useFieldContext<string>();
  const error = useFieldError({ typed: true });
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <Input
          id={field.name}
          value={field.state.value}
          onChange={(event) => field.handleChange(event.target.value)}
          onBlur={field.handleBlur}
          autoComplete={autoComplete}
          inputMode={inputMode}
          maxLength={maxLength}
          placeholder={placeholder}
          spellCheck={spellCheck}
          aria-describedby={describedBy}
          aria-invalid={error !== undefined || undefined}
          style={inputMode === "decimal" && styles.tabular}
        />
      )}
    </FormField>
  );
}

export function TextareaField({ placeholder, rows = 3, ...row }: FieldRowProps & { placeholder?: string; rows?: number }) {
  const field = useFieldContext<string>();
  const error = useFieldError({ typed: true });
  return (
    <FormField id={field.name} error={error} {...rowProps(row)}>
      {(describedBy) => (
        <Textarea
          id={field.name}
          value={field.state.value}
          onChange={(event) => field.handleChange(event.target.value)}
          onBlur={field.handleBlur}
          placeholder={placeholder}
          maxLength={TEXT_LIMITS.text}
          rows={rows}
          aria-describedby={describedBy}
          aria-invalid={error !== undefined || undefined}
        />
      )}
    </FormField>
  );
}

export { formatNumber };
