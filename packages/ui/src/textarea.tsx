import * as stylex from "@stylexjs/stylex";
import { useCallback, useLayoutEffect, useRef, type ComponentProps, type Ref } from "react";
import { controlStyles, isAriaInvalid } from "./control.ts";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

const styles = stylex.create({
  textarea: {
    display: "block",
    width: "100%",
    minWidth: 0,
    minHeight: "5rem",
    borderRadius: "1.25rem",
    paddingInline: "1rem",
    paddingBlock: "calc(.625rem - 1px)",
    resize: "none",
    overflow: "hidden",
  },
});

export interface TextareaProps extends Omit<ComponentProps<"textarea">, "className" | "style"> {
  className?: string;
  style?: StyleEntry;
}

// The web view has no field-sizing, so the area measures its own text.
function fitHeight(element: HTMLTextAreaElement) {
  element.style.height = "auto";
  element.style.height = `${element.scrollHeight + element.offsetHeight - element.clientHeight}px`;
}

export function Textarea({ className, style, disabled, ref, onInput, ...props }: TextareaProps) {
  const inner = useRef<HTMLTextAreaElement | null>(null);
  const setRef = useCallback(
    (element: HTMLTextAreaElement | null) => {
      inner.current = element;
      if (typeof ref === "function") ref(element);
      else if (ref) (ref as { current: HTMLTextAreaElement | null }).current = element;
    },
    [ref],
  ) as Ref<HTMLTextAreaElement>;
  useLayoutEffect(() => {
    if (inner.current) fitHeight(inner.current);
  }, [props.value]);
  return (
    <textarea
      data-slot="textarea"
      ref={setRef}
      disabled={disabled}
      onInput={(event) => {
        onInput?.(event);
        fitHeight(event.currentTarget);
      }}
      {...props}
      {...sx(
        controlStyles.base,
        styles.textarea,
        isAriaInvalid(props["aria-invalid"]) && controlStyles.invalid,
        disabled && controlStyles.disabled,
        classNameStyle(className),
        style,
      )}
    />
  );
}
