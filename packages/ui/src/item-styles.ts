import * as stylex from "@stylexjs/stylex";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

/** The row shared by menu, select, combobox and command items. */
export const itemStyles = stylex.create({
  row: {
    position: "relative",
    display: "flex",
    alignItems: "center",
    gap: ".5rem",
    fontSize: ".875rem",
    lineHeight: "1.25rem",
    paddingBlock: ".375rem",
    paddingInline: ".5rem",
    borderRadius: "calc(var(--radius) - 4px)",
    cursor: "default",
    userSelect: "none",
    outline: "none",
  },
  highlighted: { backgroundColor: "var(--accent)", color: "var(--accent-foreground)" },
  disabled: { opacity: 0.5, pointerEvents: "none" },
  check: {
    position: "absolute",
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
    width: "1rem",
    height: "1rem",
  },
  shortcut: { marginInlineStart: "auto" },
});

/**
 * The class of a list item as its state changes: the shared row, the item's own look, the highlight, the disabled
 * look (`disabled`, the dimmed row unless given), then the caller's class and style.
 */
export function itemClassName(own: StyleEntry, className?: string, style?: StyleEntry, disabled: StyleEntry = itemStyles.disabled) {
  return (state: { highlighted: boolean; disabled: boolean }) =>
    sx(
      itemStyles.row,
      own,
      state.highlighted && itemStyles.highlighted,
      state.disabled && disabled,
      classNameStyle(className),
      style,
    ).className ?? "";
}
