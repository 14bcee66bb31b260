import * as stylex from "@stylexjs/stylex";
import type { ComponentProps } from "react";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

const styles = stylex.create({
  base: {
    display: "flex",
    alignItems: "center",
    gap: ".5rem",
    fontSize: ".875rem",
    fontWeight: 500,
    lineHeight: 1,
    color: "inherit",
    userSelect: "none",
  },
  disabled: { opacity: 0.5, cursor: "not-allowed" },
});

export interface LabelProps extends Omit<ComponentProps<"label">, "className" | "style"> {
  className?: string;
  style?: StyleEntry;
  "data-disabled"?: boolean | string;
  "data-slot"?: string;
}

function flagged(value: unknown, emptyCounts: boolean): boolean {
  return value === true || value === "true" || (emptyCounts && value === "");
}

export function Label({ className, style, ...props }: LabelProps) {
  const disabled = flagged(props["data-disabled"], true) || flagged(props["aria-disabled"], false);
  return (
    <label data-slot="label" {...props} {...sx(styles.base, disabled && styles.disabled, classNameStyle(className), style)} />
  );
}
