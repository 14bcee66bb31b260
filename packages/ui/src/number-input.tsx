import * as stylex from "@stylexjs/stylex";
import { Minus, Plus } from "lucide-react";
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
  type PointerEvent,
  type ReactNode,
} from "react";
import { evaluateExpression, roundSignificant } from "./expression.ts";
import { Input, type InputProps } from "./input.tsx";
import { sx, TEXT_TRIM, type StyleEntry } from "./style.tsx";

export const STEP_REPEAT_DELAY_MS = 400;
export const STEP_REPEAT_INTERVAL_MS = 60;

export interface NumberInputProps extends Omit<InputProps, "value" | "onChange" | "style" | "type" | "min" | "max" | "step"> {
  value: number;
  onValueChange: (value: number) => void;
  parse: (text: string) => number | null;
  format: (value: number) => string;
  allowExpressions?: boolean;
  blankZero?: boolean;
  step?: number;
  largeStep?: number;
  min?: number;
  max?: number;
  steppers?: boolean;
  suffix?: ReactNode;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
  style?: StyleEntry;
}

const styles = stylex.create({
  wrapper: { position: "relative", width: "100%", minWidth: 0 },
  // A narrow cell gets the whole field inside it: the plus button never reaches the next field.
  withSteppers: { width: "8rem", maxWidth: "100%" },
  input: { textAlign: "right" },
  centred: { textAlign: "center" },
  preview: {
    position: "absolute",
    insetInlineStart: "1rem",
    top: "50%",
    transform: "translateY(-50%)",
    fontSize: ".75rem",
    color: "var(--muted-foreground)",
    pointerEvents: "none",
    whiteSpace: "nowrap",
  },
  previewAbove: {
    top: "auto",
    bottom: "calc(100% + .25rem)",
    transform: "none",
    insetInlineStart: "auto",
    insetInlineEnd: ".5rem",
  },
  end: {
    position: "absolute",
    insetInlineEnd: "1rem",
    top: "50%",
    transform: "translateY(-50%)",
    display: "flex",
    alignItems: "center",
    gap: ".25rem",
  },
  endSteppers: { insetInlineEnd: ".5rem" },
  suffix: {
    fontSize: ".875rem",
    color: "var(--muted-foreground)",
    cursor: "text",
    userSelect: "none",
  },
  minus: { position: "absolute", insetInlineStart: ".5rem", top: "50%", transform: "translateY(-50%)" },
  stepper: {
    position: "relative",
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
    width: "1.5rem",
    height: "1.5rem",
    borderRadius: 9999,
    backgroundColor: { default: "transparent", ":hover": "var(--accent)", ":active": "var(--accent)" },
    color: { default: "var(--muted-foreground)", ":hover": "var(--foreground)", ":active": "var(--foreground)" },
    scale: { default: null, ":active": ".96" },
    transitionProperty: "background-color, color, scale",
    transitionDuration: { default: ".15s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "cubic-bezier(.2, 0, 0, 1)",
    "::after": { content: '""', position: "absolute", inset: "-.25rem" },
  },
  stepperDisabled: { opacity: 0.4, pointerEvents: "none" },
  icon: { width: ".875rem", height: ".875rem" },
});

const padding = stylex.create({
  start: (value: string) => ({ paddingInlineStart: value }),
  end: (value: string) => ({ paddingInlineEnd: value }),
});

function sameNumber(a: number, b: number): boolean {
  return Object.is(a, b) || a === b || (Number.isNaN(a) && Number.isNaN(b));
}

/**
 * A number field that also takes small arithmetic ("1.250,50 × 3", "100 + 18%"): the result is previewed while
 * typing and replaces the text on Enter or blur. Arrow keys and optional steppers change the value by a step.
 */
export function NumberInput({
  value,
  onValueChange,
  parse,
  format,
  allowExpressions = true,
  blankZero = false,
  step = 1,
  largeStep,
  min,
  max,
  steppers = false,
  suffix,
  disabled,
  readOnly,
  onBlur,
  onChange,
  onKeyDown,
  style,
  "aria-describedby": describedBy,
  inputMode = "decimal",
  autoComplete = "off",
  autoCorrect = "off",
  spellCheck = false,
  ref,
  ...props
}: NumberInputProps) {
  const display = useCallback(
    (v: number) => (Number.isNaN(v) || (blankZero && v === 0) ? "" : format(v)),
    [blankZero, format],
  );
  const evaluate = useCallback(
    (text: string): number | null => {
      const parsed = parse(text);
      if (parsed !== null || !allowExpressions) return parsed;
      return evaluateExpression(text, parse);
    },
    [parse, allowExpressions],
  );

  const [text, setText] = useState(() => display(value));
  const received = useRef(value);
  const current = useRef(value);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pointerPress = useRef(false);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const endRef = useRef<HTMLDivElement | null>(null);
  const [endWidth, setEndWidth] = useState(0);
  const previewId = useId();

  // A value echoed back by the caller must not disturb what the user is typing.
  useLayoutEffect(() => {
    if (sameNumber(value, received.current)) return;
    received.current = value;
    current.current = value;
    const shown = evaluate(text);
    if (shown === null || !sameNumber(shown, value)) setText(display(value));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);

  const stopRepeat = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  useEffect(() => stopRepeat, [stopRepeat]);

  const hasEnd = suffix !== undefined || steppers;
  useLayoutEffect(() => {
    const element = endRef.current;
    if (!element) return;
    const measure = () => setEndWidth(element.getBoundingClientRect().width);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [hasEnd]);

  const applyStep = useCallback(
    (delta: number): boolean => {
      if (Number.isNaN(current.current)) return false;
      let next = roundSignificant(current.current + delta);
      if (min !== undefined && next < min) next = min;
      if (max !== undefined && next > max) next = max;
      current.current = next;
      received.current = next;
      setText(display(next));
      onValueChange(next);
      return next !== min && next !== max;
    },
    [min, max, display, onValueChange],
  );

  const normalise = () => {
    const result = evaluate(text);
    if (result !== null) setText(display(result));
  };

  const big = largeStep ?? step * 10;

  const startRepeat = (delta: number) => {
    stopRepeat();
    if (!applyStep(delta)) return;
    const again = () => {
      if (applyStep(delta)) timer.current = setTimeout(again, STEP_REPEAT_INTERVAL_MS);
      else timer.current = null;
    };
    timer.current = setTimeout(again, STEP_REPEAT_DELAY_MS);
  };

  const stepperHandlers = (sign: 1 | -1) => ({
    onPointerDown: (event: PointerEvent<HTMLButtonElement>) => {
      if (event.button !== 0 || disabled || readOnly) return;
      event.preventDefault();
      pointerPress.current = true;
      startRepeat(sign * (event.shiftKey ? big : step));
    },
    onPointerUp: stopRepeat,
    onPointerLeave: stopRepeat,
    onPointerCancel: stopRepeat,
    onClick: (event: MouseEvent<HTMLButtonElement>) => {
      event.preventDefault();
      if (pointerPress.current) {
        pointerPress.current = false;
        return;
      }
      applyStep(sign * step);
    },
  });

  const trimmed = text.trim();
  const previewValue =
    allowExpressions && trimmed !== "" && parse(text) === null ? evaluateExpression(text, parse) : null;
  const previewText = previewValue === null ? null : `= ${format(previewValue)}`;

  const endPadding = hasEnd ? `calc(${endWidth}px + ${steppers ? ".75rem" : "1.25rem"})` : null;
  // With steppers the start keeps the minus button's room; mirroring the whole end area (suffix and plus) would
  // leave an 8rem box no room for the number once a suffix is shown.
  const startPadding = steppers
    ? "2.25rem"
    : previewText !== null
      ? `calc(1.5rem + ${[...previewText].length}ch)`
      : null;
  const describedByIds = [describedBy, previewText !== null ? previewId : null].filter(Boolean).join(" ") || undefined;
  const minusDisabled = Boolean(disabled || readOnly || (min !== undefined && value <= min));
  const plusDisabled = Boolean(disabled || readOnly || (max !== undefined && value >= max));

  return (
    <div data-slot="number-input" {...sx(styles.wrapper, steppers && styles.withSteppers)}>
      <Input
        {...props}
        ref={(element: HTMLInputElement | null) => {
          inputRef.current = element;
          if (typeof ref === "function") ref(element);
          else if (ref) (ref as { current: HTMLInputElement | null }).current = element;
        }}
        type="text"
        inputMode={inputMode}
        autoComplete={autoComplete}
        autoCorrect={autoCorrect}
        spellCheck={spellCheck}
        disabled={disabled}
        readOnly={readOnly}
        aria-describedby={describedByIds}
        value={text}
        onChange={(event) => {
          onChange?.(event);
          const typed = event.target.value;
          setText(typed);
          const next = evaluate(typed) ?? Number.NaN;
          received.current = next;
          current.current = next;
          onValueChange(next);
        }}
        onBlur={(event: FocusEvent<HTMLInputElement>) => {
          onBlur?.(event);
          normalise();
        }}
        onKeyDown={(event: KeyboardEvent<HTMLInputElement>) => {
          onKeyDown?.(event);
          if (event.defaultPrevented || event.nativeEvent.isComposing) return;
          if (event.key === "Enter") {
            normalise();
            return;
          }
          if ((event.key === "ArrowUp" || event.key === "ArrowDown") && !event.metaKey && !event.ctrlKey && !readOnly) {
            event.preventDefault();
            const size = event.shiftKey ? big : event.altKey ? step / 10 : step;
            applyStep(event.key === "ArrowUp" ? size : -size);
          }
        }}
        style={[
          styles.input,
          steppers && styles.centred,
          startPadding !== null && padding.start(startPadding),
          endPadding !== null && padding.end(endPadding),
          style,
        ]}
      />
      {previewText !== null && (
        <span id={previewId} data-slot="number-input-preview" {...sx(styles.preview, steppers && styles.previewAbove)}>
          {previewText}
        </span>
      )}
      {steppers && (
        <button
          type="button"
          tabIndex={-1}
          aria-label="Azalt"
          disabled={minusDisabled}
          {...stepperHandlers(-1)}
          {...sx(styles.stepper, styles.minus, minusDisabled && styles.stepperDisabled)}
        >
          <Minus strokeWidth={2.25} {...sx(styles.icon)} />
        </button>
      )}
      {hasEnd && (
        <div ref={endRef} {...sx(styles.end, steppers && styles.endSteppers)}>
          {suffix !== undefined && (
            <span
              data-slot="number-input-suffix"
              onMouseDown={(event) => {
                event.preventDefault();
                inputRef.current?.focus();
              }}
              {...sx(styles.suffix, TEXT_TRIM)}
            >
              {suffix}
            </span>
          )}
          {steppers && (
            <button
              type="button"
              tabIndex={-1}
              aria-label="Artır"
              disabled={plusDisabled}
              {...stepperHandlers(1)}
              {...sx(styles.stepper, plusDisabled && styles.stepperDisabled)}
            >
              <Plus strokeWidth={2.25} {...sx(styles.icon)} />
            </button>
          )}
        </div>
      )}
    </div>
  );
}
