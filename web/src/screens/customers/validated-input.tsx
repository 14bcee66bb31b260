// A typed field whose text is its own: its value is stored only when the check accepts the whole text, so a
// wrong value never replaces the last good one; the check's message shows once the field was left.
import { FieldError, Input, NumberInput, type ChoiceOtherProps, type NumberInputProps } from "@korvane/ui";
import { useEffect, useRef, useState, type ComponentProps, type KeyboardEvent } from "react";
import { parseNumberText } from "../../form/fields";
import { VATRateInput } from "../editor/line-widgets";

/** The check of one field: the value to store, or the message why the text is not stored. */
export type FieldCheck<T> = (text: string) => { value: T } | { problem: string };

export function integerCheck(min: number, max: number, problem: string): FieldCheck<number> {
  return (text) => {
    const trimmed = text.trim();
    if (!/^\d{1,3}$/u.test(trimmed)) return { problem };
    const value = Number(trimmed);
    return value >= min && value <= max ? { value } : { problem };
  };
}

/** How long the whole text must stand unchanged before it is stored without the field being left. */
const TYPING_PAUSE_MS = 1500;

/**
 * Holds a typed value until the field is left, Enter is pressed, or typing pauses: "12" on the way to
 * "120" is a prefix of what the user means, not a rate to save.
 */
function useSettledValue<T>(onValid: (value: T) => void) {
  const pending = useRef<{ value: T } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const save = useRef(onValid);
  save.current = onValid;
  const stopTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const settle = () => {
    stopTimer();
    const held = pending.current;
    pending.current = null;
    if (held) save.current(held.value);
  };
  const hold = (next: { value: T } | null) => {
    stopTimer();
    pending.current = next;
    if (next) timer.current = setTimeout(settle, TYPING_PAUSE_MS);
  };
  useEffect(() => stopTimer, []);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") settle();
  };
  return { hold, settle, onKeyDown };
}

export interface ValidatedInputProps<T> extends Omit<ComponentProps<typeof Input>, "value" | "onChange"> {
  id: string;
  /** The text shown for the stored value. */
  storedText: string;
  check: FieldCheck<T>;
  onValid: (value: T) => void;
  /** Another message to show in place of the check's (a rule of the stored value). */
  error?: string;
}

export function ValidatedInput<T>({ id, storedText, check, onValid, error, onBlur, onKeyDown, ...props }: ValidatedInputProps<T>) {
  const [draft, setDraft] = useState<string | null>(null);
  const [left, setLeft] = useState(false);
  const settled = useSettledValue(onValid);
  const result = draft === null ? null : check(draft);
  const problem = result && "problem" in result && left ? result.problem : error;
  return (
    <>
      <Input
        {...props}
        id={id}
        value={draft ?? storedText}
        aria-invalid={problem !== undefined}
        aria-describedby={problem !== undefined ? `${id}-error` : undefined}
        onChange={(event) => {
          const text = event.currentTarget.value;
          const checked = check(text);
          setDraft(text);
          settled.hold("value" in checked ? { value: checked.value } : null);
        }}
        onKeyDown={(event) => {
          onKeyDown?.(event);
          settled.onKeyDown(event);
        }}
        onBlur={(event) => {
          settled.settle();
          setLeft(true);
          // A good text gives way to the stored value's own form; a wrong one stays to be corrected.
          if (draft !== null && "value" in check(draft)) setDraft(null);
          onBlur?.(event);
        }}
      />
      {problem !== undefined && <FieldError id={`${id}-error`}>{problem}</FieldError>}
    </>
  );
}

export interface CheckedNumberInputProps extends Omit<NumberInputProps, "parse" | "value" | "onValueChange"> {
  id: string;
  value: number;
  /** Why the typed number (NaN when it is none) is not stored, or nothing when it is fine. */
  problem: (value: number) => string | undefined;
  onValid: (value: number) => void;
}

/** A number input whose own text may hold a wrong value; only a number the check accepts is stored. */
export function CheckedNumberInput({ id, value, problem, onValid, onBlur, ...props }: CheckedNumberInputProps) {
  const [typed, setTyped] = useState<string | undefined>(undefined);
  const [left, setLeft] = useState(false);
  const shown = left ? typed : undefined;
  return (
    <>
      <NumberInput
        {...props}
        id={id}
        value={value}
        parse={parseNumberText}
        onValueChange={(next) => {
          const why = problem(next);
          setTyped(why);
          if (why === undefined) onValid(next);
        }}
        onBlur={(event) => {
          setLeft(true);
          onBlur?.(event);
        }}
        aria-invalid={shown !== undefined}
        aria-describedby={shown !== undefined ? `${id}-error` : undefined}
      />
      {shown !== undefined && <FieldError id={`${id}-error`}>{shown}</FieldError>}
    </>
  );
}

const isVatRate = (rate: number) => Number.isInteger(rate) && rate >= 0 && rate <= 100;

function OtherVatRateInput({ id, autoFocus, stored, problem, onValid, error }: ChoiceOtherProps & OtherVatRateOptions) {
  const [invalid, setInvalid] = useState(false);
  const [left, setLeft] = useState(false);
  const settled = useSettledValue(onValid);
  const shown = invalid && left ? problem : error;
  return (
    <>
      <VATRateInput
        id={id}
        autoFocus={autoFocus}
        aria-label="Diğer KDV oranı"
        value={stored ?? Number.NaN}
        onValueChange={(rate) => {
          const ok = isVatRate(rate);
          setInvalid(!ok);
          settled.hold(ok ? { value: rate } : null);
        }}
        onKeyDown={settled.onKeyDown}
        onBlur={() => {
          settled.settle();
          setLeft(true);
        }}
        aria-invalid={shown !== undefined}
        aria-describedby={shown !== undefined ? `${id}-error` : undefined}
      />
      {shown !== undefined && <FieldError id={`${id}-error`}>{shown}</FieldError>}
    </>
  );
}

interface OtherVatRateOptions {
  stored: number | undefined;
  /** Shown once the input was left while its text is not a whole rate from 0 to 100. */
  problem: string;
  onValid: (rate: number) => void;
  /** A rule of the stored rate, shown while the text is fine. */
  error?: string;
}

/** The "Diğer" chip of a VAT choice: a free whole-number rate, stored only when it is one. */
export function otherVatRate({ draftKey, ...options }: OtherVatRateOptions & { draftKey: number }) {
  return {
    label: "Diğer",
    render: (props: ChoiceOtherProps) => <OtherVatRateInput key={draftKey} {...props} {...options} />,
  };
}
