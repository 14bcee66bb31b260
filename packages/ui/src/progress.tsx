import * as stylex from "@stylexjs/stylex";
import { Progress as ProgressPrimitive } from "@base-ui/react/progress";
import { useId, type ReactNode } from "react";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

export interface ProgressProps {
  value: number | null;
  max?: number;
  label?: ReactNode;
  valueText?: string;
  className?: string;
  style?: StyleEntry;
}

const styles = stylex.create({
  root: { display: "grid", gap: ".5rem" },
  header: {
    display: "flex",
    alignItems: "baseline",
    justifyContent: "space-between",
    gap: ".75rem",
  },
  label: { fontSize: ".875rem", lineHeight: 1.4, color: "var(--foreground)" },
  value: {
    fontSize: ".8125rem",
    fontVariantNumeric: "tabular-nums",
    color: "var(--muted-foreground)",
    flexShrink: 0,
    whiteSpace: "nowrap",
  },
  track: {
    position: "relative",
    height: ".375rem",
    backgroundColor: "var(--muted)",
    borderRadius: 9999,
    overflow: "hidden",
  },
  indicator: {
    display: "block",
    height: "100%",
    backgroundColor: "var(--primary)",
    borderRadius: 9999,
    transitionProperty: "width",
    transitionDuration: { default: ".26s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "cubic-bezier(.16, 1, .3, 1)",
  },
  indeterminate: {
    width: "40%",
    animationName: "korvane-sweep",
    animationDuration: "1.4s",
    animationIterationCount: "infinite",
    animationTimingFunction: "cubic-bezier(.16, 1, .3, 1)",
    "@media (prefers-reduced-motion: reduce)": { animationName: "none" },
  },
});

const widthStyle = stylex.create({
  width: (percent: string) => ({ width: percent }),
});

export function progressPercent(value: number | null, max: number): number | null {
  if (value === null || !Number.isFinite(value)) return null;
  if (!(max > 0)) return 100;
  return Math.min(100, Math.max(0, (value * 100) / max));
}

export function Progress({ value, max = 100, label, valueText, className, style }: ProgressProps) {
  const labelId = useId();
  const percent = progressPercent(value, max);
  const clamped = percent === null ? null : Math.min(max, Math.max(0, value as number));
  const showHeader = label !== undefined || valueText !== undefined;
  return (
    <ProgressPrimitive.Root
      data-slot="progress"
      value={clamped}
      max={max}
      min={0}
      aria-valuetext={valueText}
      aria-labelledby={label !== undefined ? labelId : undefined}
      {...sx(styles.root, classNameStyle(className), style)}
    >
      {showHeader && (
        <div {...sx(styles.header)}>
          {label !== undefined && (
            <span id={labelId} data-slot="progress-label" {...sx(styles.label)}>
              {label}
            </span>
          )}
          {valueText !== undefined && (
            <span data-slot="progress-value" aria-hidden="true" {...sx(styles.value)}>
              {valueText}
            </span>
          )}
        </div>
      )}
      <ProgressPrimitive.Track data-slot="progress-track" {...sx(styles.track)}>
        <ProgressPrimitive.Indicator
          data-slot="progress-indicator"
          {...sx(
            styles.indicator,
            percent === null ? styles.indeterminate : widthStyle.width(`${percent}%`),
          )}
        />
      </ProgressPrimitive.Track>
    </ProgressPrimitive.Root>
  );
}
