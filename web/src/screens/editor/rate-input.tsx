// A form field that shows a number and stores text: the exchange rate and the amount to pay keep what the user
// typed (letters included, for the validator to report) instead of a number that lost it.
import { NumberInput, type StyleEntry } from "@korvane/ui";
import { useCallback, useRef, type ReactNode } from "react";
import { useFieldContext } from "../../form/contexts.ts";
import { useFieldError } from "../../form/field-error.ts";
import { parseTurkishNumber } from "../../invoice/numbers.ts";
import { FormField } from "../../form/form-field.tsx";
import { shownRate, storedRate } from "./rate.tsx";

export interface RateInputProps {
  format: (value: number) => string;
  label: ReactNode;
  description?: ReactNode;
  placeholder?: string;
  step?: number;
  suffix?: ReactNode;
  warning?: string | undefined;
  style?: StyleEntry;
  onTyped?: () => void;
  /** How the text reads as a number: an amount's Turkish reading unless told otherwise. */
  read?: (text: string) => number | undefined;
}

export function RateInput({
  format,
  label,
  description,
  placeholder,
  step,
  suffix,
  warning,
  style,
  onTyped,
  read = parseTurkishNumber,
}: RateInputProps) {
  const field = useFieldContext<string>();
  const parse = useCallback((text: string) => read(text) ?? null, [read]);
  const error = useFieldError({ typed: true });
  const typed = useRef<string | undefined>(undefined);
  return (
    <FormField id={field.name} label={label} description={description} warning={warning} error={error} style={style}>
      {(describedBy) => (
        <NumberInput
          id={field.name}
          value={shownRate(field.state.value, read)}
          parse={parse}
          format={format}
          allowExpressions={false}
          onChange={(event) => {
            typed.current = event.target.value;
          }}
          onValueChange={(value) => {
            const text = storedRate(typed.current, value);
            typed.current = undefined;
            if (text !== field.state.value) {
              field.handleChange(text);
              onTyped?.();
            }
          }}
          onBlur={field.handleBlur}
          aria-describedby={describedBy}
          aria-invalid={error !== undefined || undefined}
          {...(placeholder !== undefined ? { placeholder } : {})}
          {...(step !== undefined ? { step } : {})}
          {...(suffix !== undefined ? { suffix } : {})}
        />
      )}
    </FormField>
  );
}
