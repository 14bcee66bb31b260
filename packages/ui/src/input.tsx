import * as stylex from "@stylexjs/stylex";
import { Input as InputPrimitive } from "@base-ui/react/input";
import type { ComponentProps } from "react";
import { controlStyles, isAriaInvalid } from "./control.ts";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

const styles = stylex.create({
  input: { paddingInline: "1rem" },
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
        controlStyles.field,
        styles.input,
        isAriaInvalid(props["aria-invalid"]) && controlStyles.invalid,
        disabled && controlStyles.disabled,
        classNameStyle(className),
        style,
      )}
    />
  );
}
