import * as stylex from "@stylexjs/stylex";
import { Input as InputPrimitive } from "@base-ui/react/input";
import type { ComponentProps } from "react";
import { controlStyles, isAriaInvalid } from "./control.ts";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

const styles = stylex.create({
  input: {
    display: "block",
    height: "2.5rem",
    width: "100%",
    minWidth: 0,
    borderRadius: 9999,
    paddingInline: "1rem",
    // Asymmetric block padding puts the x-height, not the line box, in the optical centre.
    paddingTop: "calc(.25rem + .0535em)",
    paddingBottom: "calc(.25rem - .0535em)",
  },
});

export interface InputProps extends Omit<ComponentProps<"input">, "className" | "style"> {
  className?: string;
  style?: StyleEntry;
}

export function Input({ className, style, disabled, ...props }: InputProps) {
  return (
    <InputPrimitive
      data-slot="input"
      disabled={disabled}
      {...props}
      {...sx(
        controlStyles.base,
        styles.input,
        isAriaInvalid(props["aria-invalid"]) && controlStyles.invalid,
        disabled && controlStyles.disabled,
        classNameStyle(className),
        style,
      )}
    />
  );
}
