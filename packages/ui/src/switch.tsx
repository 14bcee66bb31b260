import * as stylex from "@stylexjs/stylex";
import { Switch as SwitchPrimitive } from "@base-ui/react/switch";
import type { ComponentProps } from "react";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

const styles = stylex.create({
  root: {
    position: "relative",
    display: "inline-flex",
    alignItems: "center",
    flexShrink: 0,
    width: "2.25rem",
    height: "1.25rem",
    borderRadius: 9999,
    borderWidth: 2,
    borderStyle: "solid",
    borderColor: "transparent",
    backgroundColor: "var(--input)",
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
    outlineOffset: "2px",
    transitionProperty: "background-color",
    transitionDuration: { default: ".2s", "@media (prefers-reduced-motion: reduce)": "0s" },
    "::after": { content: '""', position: "absolute", top: -10, bottom: -10, left: -6, right: -6 },
  },
  checked: { backgroundColor: "var(--primary)" },
  invalid: { borderColor: "var(--destructive)" },
  disabled: { opacity: 0.5, cursor: "not-allowed" },
  thumb: {
    display: "block",
    width: "1rem",
    height: "1rem",
    borderRadius: 9999,
    backgroundColor: "var(--switch-thumb, var(--background))",
    pointerEvents: "none",
    transform: "translateX(0)",
    transitionProperty: "transform",
    transitionDuration: { default: ".26s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "cubic-bezier(.16, 1, .3, 1)",
  },
  thumbOn: { transform: "translateX(1rem)" },
});

export interface SwitchProps extends Omit<ComponentProps<typeof SwitchPrimitive.Root>, "className" | "style"> {
  className?: string;
  style?: StyleEntry;
}

export function Switch({ className, style, ...props }: SwitchProps) {
  return (
    <SwitchPrimitive.Root
      data-slot="switch"
      {...props}
      className={(state) =>
        sx(
          styles.root,
          state.checked && styles.checked,
          state.valid === false && styles.invalid,
          state.disabled && styles.disabled,
          classNameStyle(className),
          style,
        ).className ?? ""
      }
    >
      <SwitchPrimitive.Thumb
        data-slot="switch-thumb"
        className={(state) => sx(styles.thumb, state.checked && styles.thumbOn).className ?? ""}
      />
    </SwitchPrimitive.Root>
  );
}
