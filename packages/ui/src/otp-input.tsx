import * as stylex from "@stylexjs/stylex";
import { OTPField } from "@base-ui/react/otp-field";
import { useId } from "react";
import { controlStyles } from "./control.ts";
import { visuallyHidden } from "./kbd.tsx";
import { sx } from "./style.tsx";

export interface OtpInputProps {
  length: number;
  value: string;
  onValueChange: (value: string) => void;
  onComplete?: (value: string) => void;
  disabled?: boolean;
  invalid?: boolean;
  id?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
}

const styles = stylex.create({
  root: { display: "flex", gap: ".5rem" },
  cell: {
    width: "2.5rem",
    height: "2.75rem",
    borderRadius: "var(--radius)",
    fontSize: "1.125rem",
    textAlign: "center",
    caretColor: "var(--ring)",
    padding: 0,
    paddingTop: ".107em",
  },
  secondHalf: { marginInlineStart: ".5rem" },
  disabled: { opacity: 0.5 },
});

/** Where a long even code splits in two for reading (a six-digit SMS code shows as 3 + 3); -1 for no split. */
export function otpSplitIndex(length: number): number {
  return length >= 6 && length % 2 === 0 ? length / 2 : -1;
}

export function OtpInput({
  length,
  value,
  onValueChange,
  onComplete,
  disabled = false,
  invalid = false,
  id,
  "aria-label": ariaLabel,
  "aria-labelledby": ariaLabelledBy,
  "aria-describedby": ariaDescribedBy,
}: OtpInputProps) {
  const hiddenLabelId = useId();
  const ownLabel = ariaLabel !== undefined && ariaLabelledBy === undefined;
  const labelledBy = ariaLabelledBy ?? (ownLabel ? hiddenLabelId : undefined);
  const split = otpSplitIndex(length);
  return (
    <>
      {ownLabel && (
        <span id={hiddenLabelId} {...sx(visuallyHidden)}>
          {ariaLabel}
        </span>
      )}
      <OTPField.Root
        data-slot="otp-input"
        id={id}
        length={length}
        value={value}
        onValueChange={(next) => onValueChange(next)}
        onValueComplete={(next) => onComplete?.(next)}
        validationType="numeric"
        autoComplete="one-time-code"
        disabled={disabled}
        aria-labelledby={labelledBy}
        aria-describedby={ariaDescribedBy}
        {...sx(styles.root)}
      >
        {Array.from({ length }, (_, index) => (
          <OTPField.Input
            key={index}
            data-slot="otp-input-cell"
            aria-label={index === 0 ? undefined : `${index + 1}. hane`}
            aria-labelledby={index === 0 ? labelledBy : undefined}
            aria-describedby={ariaDescribedBy}
            aria-invalid={invalid ? true : undefined}
            {...sx(
              controlStyles.base,
              styles.cell,
              index === split && styles.secondHalf,
              invalid && controlStyles.invalid,
              disabled && styles.disabled,
            )}
          />
        ))}
      </OTPField.Root>
    </>
  );
}
