import * as stylex from "@stylexjs/stylex";
import { Checkbox as CheckboxPrimitive } from "@base-ui/react/checkbox";
import { Check, Minus } from "lucide-react";
import type { ComponentProps } from "react";
import { isAriaInvalid } from "./control.ts";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

const styles = stylex.create({
  root: {
    position: "relative",
    display: "inline-flex",
    alignItems: "center",
    justifyContent: "center",
    flexShrink: 0,
    width: "1rem",
    height: "1rem",
    borderRadius: 4,
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: "var(--input)",
    backgroundColor: "var(--background)",
    color: "var(--primary-foreground)",
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
    outlineOffset: "2px",
    transitionProperty: "background-color, border-color, box-shadow",
    transitionDuration: { default: ".15s", "@media (prefers-reduced-motion: reduce)": "0s" },
    "::after": { content: '""', position: "absolute", inset: "-12px" },
  },
  checked: { backgroundColor: "var(--primary)", borderColor: "var(--primary)" },
  invalid: {
    borderColor: "var(--destructive)",
    boxShadow: "0 0 0 3px color-mix(in srgb, var(--destructive) 20%, transparent)",
  },
  invalidChecked: { backgroundColor: "var(--destructive)", borderColor: "var(--destructive)" },
  disabled: { opacity: 0.5, cursor: "not-allowed" },
  indicator: { display: "flex", alignItems: "center", justifyContent: "center" },
  mark: { width: ".75rem", height: ".75rem" },
});

export interface CheckboxProps extends Omit<ComponentProps<typeof CheckboxPrimitive.Root>, "className" | "style"> {
  className?: string;
  style?: StyleEntry;
}

export function Checkbox({ className, style, ...props }: CheckboxProps) {
  const ariaInvalid = isAriaInvalid(props["aria-invalid"]);
  return (
    <CheckboxPrimitive.Root
      data-slot="checkbox"
      {...props}
      className={(state) => {
        const ticked = state.checked || state.indeterminate;
        const invalid = ariaInvalid || state.valid === false;
        return (
          sx(
            styles.root,
            ticked && styles.checked,
            invalid && styles.invalid,
            invalid && ticked && styles.invalidChecked,
            state.disabled && styles.disabled,
            classNameStyle(className),
            style,
          ).className ?? ""
        );
      }}
    >
      <CheckboxPrimitive.Indicator
        data-slot="checkbox-indicator"
        {...sx(styles.indicator)}
        render={(indicatorProps, state) => (
          <span {...indicatorProps}>
            {state.indeterminate ? (
              <Minus strokeWidth={3} {...sx(styles.mark)} />
            ) : (
              <Check strokeWidth={3} {...sx(styles.mark)} />
            )}
          </span>
        )}
      />
    </CheckboxPrimitive.Root>
  );
}
