import * as stylex from "@stylexjs/stylex";
import { Radio } from "@base-ui/react/radio";
import { RadioGroup } from "@base-ui/react/radio-group";
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { controlStyles } from "./control.ts";
import { visuallyHidden } from "./kbd.tsx";
import { sx, wrapTextChildren } from "./style.tsx";

export interface ChoiceOption<T> {
  label: ReactNode;
  value: T;
  description?: string;
  disabled?: boolean;
}

export interface ChoiceOtherProps {
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
  autoFocus: boolean;
  id: string;
}

export interface ChoiceChipsProps<T> {
  options: ReadonlyArray<ChoiceOption<T>>;
  value: T | null;
  onValueChange: (value: T) => void;
  other?: { label: ReactNode; render: (props: ChoiceOtherProps) => ReactNode };
  size?: "md" | "sm";
  disabled?: boolean;
  id?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
}

const OTHER = "other";

const styles = stylex.create({
  outer: { display: "flex", flexWrap: "wrap", alignItems: "center", gap: ".5rem" },
  // Chips of one width while they fit in one row; where the space is too narrow for that, the chips that do not
  // fit go to a second row rather than over their neighbours.
  group: {
    display: "inline-flex",
    flexWrap: "wrap",
    gap: 2,
    maxWidth: "100%",
  },
  md: { minHeight: "2.5rem", padding: 3, borderRadius: "1.25rem" },
  sm: { minHeight: "2rem", padding: 2, borderRadius: "1rem" },
  groupDisabled: { opacity: 0.5 },
  chip: {
    display: "inline-flex",
    alignItems: "center",
    justifyContent: "center",
    flexGrow: 1,
    flexShrink: 1,
    flexBasis: 0,
    minWidth: "max-content",
    borderRadius: 9999,
    whiteSpace: "nowrap",
    cursor: "default",
    userSelect: "none",
    backgroundColor: {
      default: "transparent",
      ":hover": { default: null, "@media (hover: hover)": "var(--accent)" },
    },
    color: {
      default: "var(--muted-foreground)",
      ":hover": { default: null, "@media (hover: hover)": "var(--foreground)" },
    },
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
    outlineOffset: "1px",
  },
  chipMd: { minHeight: "calc(2.5rem - 6px)", paddingInline: ".875rem", fontSize: ".875rem" },
  chipSm: { minHeight: "calc(2rem - 4px)", paddingInline: ".625rem", fontSize: ".8125rem" },
  animated: {
    transitionProperty: "background-color, color, box-shadow",
    transitionDuration: { default: ".12s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "ease-out",
  },
  chosen: {
    backgroundColor: {
      default: "color-mix(in srgb, var(--primary) 12%, transparent)",
      ":hover": "color-mix(in srgb, var(--primary) 18%, transparent)",
    },
    boxShadow: "inset 0 0 0 1px color-mix(in srgb, var(--primary) 55%, transparent)",
    color: { default: "var(--primary-ink, var(--primary))", ":hover": "var(--primary-ink, var(--primary))" },
  },
  chipDisabled: { opacity: 0.5, cursor: "not-allowed" },
});

/**
 * A single choice as a row of chips. Digits 1–9 pick by position (one past the last picks the free entry); arrows
 * move as in any radio group.
 */
export function ChoiceChips<T>({
  options,
  value,
  onValueChange,
  other,
  size = "md",
  disabled = false,
  id,
  "aria-label": ariaLabel,
  "aria-labelledby": ariaLabelledBy,
  "aria-describedby": ariaDescribedBy,
  "aria-invalid": ariaInvalid,
}: ChoiceChipsProps<T>) {
  const generatedId = useId();
  const groupId = id ?? generatedId;
  const [otherPicked, setOtherPicked] = useState(false);
  const [focusOther, setFocusOther] = useState(false);
  const lastInput = useRef<"key" | "pointer">("key");
  const [animate, setAnimate] = useState(false);
  const groupRef = useRef<HTMLDivElement>(null);
  // Arrow keys choose too; only a chip reached by an arrow must not pull focus into the free entry.
  const arrowMove = useRef(false);

  const matched = options.findIndex((option) => Object.is(option.value, value));
  const otherChosen = other !== undefined && (otherPicked || (value !== null && matched === -1));
  const groupValue = otherChosen ? OTHER : matched >= 0 ? String(matched) : null;

  useEffect(() => {
    if (!otherChosen) setFocusOther(false);
  }, [otherChosen]);

  const choose = (next: string, focus: boolean) => {
    if (next === OTHER) {
      setOtherPicked(true);
      setFocusOther(focus);
      return;
    }
    const option = options[Number(next)];
    if (!option || option.disabled) return;
    setOtherPicked(false);
    setFocusOther(false);
    onValueChange(option.value);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    lastInput.current = "key";
    setAnimate(false);
    arrowMove.current = event.key.startsWith("Arrow");
    if (event.altKey || event.ctrlKey || event.metaKey || disabled) return;
    if (!/^[1-9]$/u.test(event.key)) return;
    const position = Number(event.key) - 1;
    let target: string | null = null;
    if (position < options.length) {
      if (!options[position]!.disabled) target = String(position);
    } else if (position === options.length && other) target = OTHER;
    if (target === null) return;
    event.preventDefault();
    groupRef.current?.querySelector<HTMLElement>(`[data-chip="${target}"]`)?.focus();
    choose(target, true);
  };

  return (
    <div data-slot="choice-chips" {...sx(styles.outer)}>
      <RadioGroup
        ref={groupRef}
        data-slot="choice-chips-group"
        data-size={size}
        id={groupId}
        value={groupValue}
        onValueChange={(next) => {
          const viaArrow = arrowMove.current;
          arrowMove.current = false;
          choose(String(next), !viaArrow);
        }}
        disabled={disabled}
        aria-label={ariaLabel}
        aria-labelledby={ariaLabelledBy}
        aria-describedby={ariaDescribedBy}
        aria-invalid={ariaInvalid}
        onKeyDown={onKeyDown}
        onPointerDown={() => {
          lastInput.current = "pointer";
          setAnimate(true);
          arrowMove.current = false;
        }}
        {...sx(
          controlStyles.base,
          styles.group,
          size === "sm" ? styles.sm : styles.md,
          ariaInvalid && controlStyles.invalid,
          disabled && styles.groupDisabled,
        )}
      >
        {options.map((option, index) => (
          <Chip
            key={index}
            value={String(index)}
            label={option.label}
            description={option.description}
            disabled={option.disabled}
            chosen={groupValue === String(index)}
            size={size}
            animate={animate}
            groupDisabled={disabled}
            idBase={groupId}
          />
        ))}
        {other && (
          <Chip
            value={OTHER}
            label={other.label}
            chosen={otherChosen}
            size={size}
            animate={animate}
            groupDisabled={disabled}
            idBase={groupId}
          />
        )}
      </RadioGroup>
      {otherChosen &&
        other!.render({
          "aria-describedby": ariaDescribedBy,
          "aria-invalid": ariaInvalid,
          autoFocus: focusOther,
          id: `${groupId}-other`,
        })}
    </div>
  );
}

function Chip(props: {
  value: string;
  label: ReactNode;
  description?: string;
  disabled?: boolean;
  chosen: boolean;
  size: "md" | "sm";
  animate: boolean;
  groupDisabled: boolean;
  idBase: string;
}) {
  const descriptionId = props.description ? `${props.idBase}-d${props.value}` : undefined;
  return (
    <>
      <Radio.Root
        data-slot="choice-chip"
        data-chip={props.value}
        value={props.value}
        disabled={props.disabled}
        title={props.description}
        aria-describedby={descriptionId}
        {...sx(
          styles.chip,
          props.size === "sm" ? styles.chipSm : styles.chipMd,
          props.animate && styles.animated,
          props.chosen && styles.chosen,
          props.disabled && !props.groupDisabled && styles.chipDisabled,
        )}
      >
        {wrapTextChildren(props.label)}
      </Radio.Root>
      {descriptionId && (
        <span id={descriptionId} {...sx(visuallyHidden)}>
          {props.description}
        </span>
      )}
    </>
  );
}
