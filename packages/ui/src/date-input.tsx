import * as stylex from "@stylexjs/stylex";
import { Popover as PopoverPrimitive } from "@base-ui/react/popover";
import { getLocalTimeZone, today as todayIn, type CalendarDate } from "@internationalized/date";
import { Calendar as CalendarIcon } from "lucide-react";
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { DateField, DateInput as AriaDateInput, DateSegment, I18nProvider } from "react-aria-components";
import { Calendar } from "./calendar.tsx";
import { dateRangeProblem, DATE_INPUT_TEXTS, describeCalendarDate } from "./calendar-date.ts";
import { controlStyles } from "./control.ts";
import { Input } from "./input.tsx";
import { Kbd } from "./kbd.tsx";
import { POPUP_STYLES, popupClassName, useStablePlacement } from "./popup.ts";
import { sx } from "./style.tsx";

export interface DatePreset {
  label: string;
  date: (today: CalendarDate) => CalendarDate;
}

export interface DateInputProps {
  value: CalendarDate | null;
  onChange: (date: CalendarDate | null) => void;
  minValue?: CalendarDate | null;
  maxValue?: CalendarDate | null;
  parseText?: (text: string, today: CalendarDate) => CalendarDate | null;
  presets?: ReadonlyArray<DatePreset>;
  textHint?: string;
  invalid?: boolean;
  id?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
  onBlur?: () => void;
}

const styles = stylex.create({
  field: {
    display: "inline-flex",
    alignItems: "center",
    height: "2.5rem",
    maxWidth: "100%",
    borderRadius: 9999,
    paddingInlineStart: "1rem",
    paddingInlineEnd: ".25rem",
    gap: ".25rem",
    fontVariantNumeric: "tabular-nums",
  },
  stack: { display: "grid", alignItems: "center" },
  reserve: { gridArea: "1 / 1", visibility: "hidden", whiteSpace: "pre", height: 0, overflow: "hidden" },
  segments: { gridArea: "1 / 1", display: "flex", alignItems: "center", outline: "none" },
  segment: {
    borderRadius: ".25rem",
    paddingInline: 1,
    outline: "none",
    caretColor: "transparent",
  },
  segmentMuted: { color: "var(--muted-foreground)" },
  segmentFocused: { backgroundColor: "color-mix(in srgb, var(--primary) 20%, transparent)", color: "var(--foreground)" },
  trigger: {
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
    width: "2rem",
    height: "2rem",
    flexShrink: 0,
    borderRadius: 9999,
    marginInlineStart: "auto",
    color: "var(--muted-foreground)",
    backgroundColor: { default: "transparent", ":hover": "var(--muted)", ":focus-visible": "var(--muted)" },
    outline: "none",
  },
  popup: { display: "flex", flexDirection: "column", gap: ".75rem", padding: ".75rem", width: "fit-content" },
  textArea: { display: "flex", flexDirection: "column", gap: ".375rem" },
  textLabel: { color: "var(--muted-foreground)", fontSize: ".75rem" },
  // The popup is as wide as the month grid; a tighter box keeps the whole placeholder readable in it.
  textInput: { paddingInline: ".75rem", fontSize: ".8125rem" },
  hint: {
    display: "flex",
    flexWrap: "wrap",
    alignItems: "center",
    rowGap: ".25rem",
    columnGap: ".375rem",
    color: "var(--muted-foreground)",
    fontSize: ".8rem",
    lineHeight: 1.4,
    maxWidth: "15.75rem",
    minHeight: "2.8em",
  },
  presets: { display: "flex", flexWrap: "wrap", gap: ".375rem", maxWidth: "15.75rem" },
  preset: {
    display: "inline-flex",
    alignItems: "center",
    height: "1.75rem",
    paddingInline: ".75rem",
    fontSize: ".8rem",
    borderRadius: 9999,
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: "var(--border)",
    backgroundColor: { default: "transparent", ":hover": "var(--muted)" },
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
    outlineOffset: "2px",
  },
  presetDisabled: { opacity: 0.5, cursor: "not-allowed" },
});

function sameDate(a: CalendarDate | null, b: CalendarDate | null): boolean {
  if (a === null || b === null) return a === b;
  return a.compare(b) === 0;
}

function localToday(): CalendarDate {
  return todayIn(getLocalTimeZone());
}

const LETTER = /^\p{L}$/u;

/**
 * A day.month.year field with a calendar popover. With `parseText` a typed letter, "+" or "-" opens a free-text box
 * that reads Turkish phrases ("dün", "15.10", "geçen ay sonu").
 */
export function DateInput({
  value,
  onChange,
  minValue,
  maxValue,
  parseText,
  presets = [],
  textHint,
  invalid = false,
  id,
  "aria-label": ariaLabel,
  "aria-labelledby": ariaLabelledBy,
  "aria-describedby": ariaDescribedBy,
  onBlur,
}: DateInputProps) {
  const generatedId = useId();
  const fieldId = id ?? generatedId;
  const hintId = useId();
  const [pending, setPending] = useState<CalendarDate | null>(null);
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [unreadable, setUnreadable] = useState(false);
  const [today, setToday] = useState(localToday);
  const fieldRef = useRef<HTMLDivElement>(null);
  const placement = useStablePlacement("bottom", "start");

  const report = (next: CalendarDate | null) => {
    if (!sameDate(next, value)) onChange(next);
  };

  const commit = () => {
    if (!pending) return;
    const year = pending.year < 100 ? pending.year + 2000 : pending.year;
    setPending(null);
    report(pending.set({ year }));
  };

  const openWith = (initial: string) => {
    setText(initial);
    setUnreadable(false);
    setToday(localToday());
    setOpen(true);
  };

  // A click on the field's own label puts the caret in the first segment, as for any input.
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      const label = (event.target as Element | null)?.closest?.("label");
      if (!label || label.htmlFor !== fieldId) return;
      fieldRef.current?.querySelector<HTMLElement>('[data-slot="date-segment"][tabindex]')?.focus();
    };
    document.addEventListener("click", onClick);
    return () => document.removeEventListener("click", onClick);
  }, [fieldId]);

  const onSegmentKeys = (event: KeyboardEvent<HTMLDivElement>) => {
    const plain = !event.metaKey && !event.ctrlKey && !event.altKey;
    if (event.altKey && event.key === "ArrowDown") {
      event.preventDefault();
      event.stopPropagation();
      openWith("");
      return;
    }
    if (event.key === "Enter") {
      commit();
      return;
    }
    if (!parseText || !plain) return;
    if (open && [...event.key].length === 1) {
      // Keys typed faster than focus moves into the box still belong to the phrase.
      event.preventDefault();
      event.stopPropagation();
      setText((previous) => previous + event.key);
      return;
    }
    if (LETTER.test(event.key) || event.key === "+" || event.key === "-") {
      event.preventDefault();
      event.stopPropagation();
      openWith(event.key);
    }
  };

  const parsed = parseText && text.trim() !== "" ? parseText(text, today) : null;
  const problem = parsed ? dateRangeProblem(parsed, minValue, maxValue) : null;

  const choose = (date: CalendarDate) => {
    setPending(null);
    report(date);
    setOpen(false);
  };

  const onTextKeys = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      if (parsed && !problem) choose(parsed);
      else if (!parsed && text.trim() !== "") setUnreadable(true);
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      document.querySelector<HTMLElement>('[data-slot="date-input-popup"] [role="grid"] [tabindex="0"]')?.focus();
    }
  };

  let hint: ReactNode = textHint ?? null;
  if (parsed) {
    hint = (
      <>
        <span>{describeCalendarDate(parsed, true)}</span>
        {problem ? <span>{problem}</span> : <Kbd>{DATE_INPUT_TEXTS.confirmKey}</Kbd>}
      </>
    );
  } else if (unreadable) {
    hint = textHint ? `${DATE_INPUT_TEXTS.unreadable} ${textHint}` : DATE_INPUT_TEXTS.unreadable;
  }

  const shown = pending ?? value;
  return (
    <I18nProvider locale="tr-TR">
      <PopoverPrimitive.Root
        open={open}
        onOpenChange={(next) => {
          if (next) openWith("");
          else setOpen(false);
        }}
      >
        <div
          ref={fieldRef}
          data-slot="date-input"
          onKeyDownCapture={onSegmentKeys}
          onBlur={(event) => {
            if (event.currentTarget.contains(event.relatedTarget as Node | null)) return;
            commit();
            onBlur?.();
          }}
          {...sx(controlStyles.base, controlStyles.focusWithin, styles.field, invalid && controlStyles.invalid)}
        >
          <DateField
            id={fieldId}
            value={shown}
            onChange={(next) => {
              const date = next as CalendarDate | null;
              if (date === null) {
                setPending(null);
                report(null);
              } else if (date.year < 1000) {
                setPending(date);
              } else {
                setPending(null);
                report(date);
              }
            }}
            minValue={minValue ?? undefined}
            maxValue={maxValue ?? undefined}
            isInvalid={invalid}
            shouldForceLeadingZeros
            aria-label={ariaLabel}
            aria-labelledby={ariaLabelledBy}
            aria-describedby={ariaDescribedBy}
            {...sx(styles.stack)}
          >
            <span aria-hidden="true" {...sx(styles.reserve)}>
              00.00.0000
            </span>
            <span aria-hidden="true" {...sx(styles.reserve)}>
              gg.aa.yyyy
            </span>
            <AriaDateInput {...sx(styles.segments)}>
              {(segment) => (
                <DateSegment
                  segment={segment}
                  data-slot="date-segment"
                  className={(state) =>
                    sx(
                      styles.segment,
                      (state.isPlaceholder || segment.type === "literal") && styles.segmentMuted,
                      state.isFocused && styles.segmentFocused,
                    ).className ?? ""
                  }
                />
              )}
            </AriaDateInput>
          </DateField>
          <PopoverPrimitive.Trigger aria-label={DATE_INPUT_TEXTS.triggerLabel} {...sx(styles.trigger)}>
            <CalendarIcon size={16} />
          </PopoverPrimitive.Trigger>
        </div>
        <PopoverPrimitive.Portal>
          <PopoverPrimitive.Positioner
            {...placement}
            anchor={fieldRef}
            sideOffset={4}
            {...sx(POPUP_STYLES.positioner)}
          >
            <PopoverPrimitive.Popup
              data-slot="date-input-popup"
              initialFocus={parseText ? undefined : false}
              className={popupClassName(styles.popup)}
            >
              {parseText && (
                <div {...sx(styles.textArea)}>
                  <label htmlFor={`${fieldId}-text`} {...sx(styles.textLabel)}>
                    {DATE_INPUT_TEXTS.textLabel}
                  </label>
                  <Input
                    id={`${fieldId}-text`}
                    autoFocus
                    value={text}
                    placeholder={DATE_INPUT_TEXTS.textPlaceholder}
                    autoCapitalize="off"
                    autoComplete="off"
                    autoCorrect="off"
                    spellCheck={false}
                    aria-describedby={hintId}
                    onChange={(event) => {
                      setText(event.target.value);
                      setUnreadable(false);
                    }}
                    onKeyDown={onTextKeys}
                    style={styles.textInput}
                  />
                  <div id={hintId} aria-live="polite" data-slot="date-input-hint" {...sx(styles.hint)}>
                    {hint}
                  </div>
                </div>
              )}
              {presets.length > 0 && (
                <div {...sx(styles.presets)}>
                  {presets.map((preset) => {
                    const date = preset.date(today);
                    const disabled = dateRangeProblem(date, minValue, maxValue) !== null;
                    return (
                      <button
                        key={preset.label}
                        type="button"
                        disabled={disabled}
                        onClick={() => choose(date)}
                        {...sx(styles.preset, disabled && styles.presetDisabled)}
                      >
                        {preset.label}
                      </button>
                    );
                  })}
                </div>
              )}
              <Calendar value={shown} onChange={choose} minValue={minValue} maxValue={maxValue} autoFocus={!parseText} />
            </PopoverPrimitive.Popup>
          </PopoverPrimitive.Positioner>
        </PopoverPrimitive.Portal>
      </PopoverPrimitive.Root>
    </I18nProvider>
  );
}
