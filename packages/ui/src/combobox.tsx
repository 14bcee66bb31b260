import * as stylex from "@stylexjs/stylex";
import { Combobox as ComboboxPrimitive } from "@base-ui/react/combobox";
import { Check, ChevronDown, X } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";
import { controlStyles, isAriaInvalid } from "./control.ts";
import { itemClassName, itemStyles } from "./item-styles.ts";
import { popupClassName, usePopupPositioner, type PopupPlacement } from "./popup.ts";
import { classNameStyle, sx, wrapTextChildren, type Styled } from "./style.tsx";

const styles = stylex.create({
  wrapper: { position: "relative", width: "100%" },
  input: { paddingInlineStart: "1rem", paddingInlineEnd: "2.25rem" },
  button: {
    position: "absolute",
    insetInlineEnd: ".25rem",
    top: "50%",
    transform: "translateY(-50%)",
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
    width: "2rem",
    height: "2rem",
    borderRadius: 9999,
    backgroundColor: { default: "transparent", ":hover": "var(--accent)" },
    color: { default: "var(--muted-foreground)", ":hover": "var(--foreground)" },
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
  },
  content: {
    minWidth: "var(--anchor-width)",
    maxHeight: "min(var(--available-height), 20rem)",
    overflowY: "auto",
    padding: ".25rem",
  },
  item: { color: "var(--popover-foreground)", paddingInlineEnd: "2rem" },
  check: { insetInlineEnd: ".5rem" },
  empty: {
    color: "var(--muted-foreground)",
    fontSize: ".875rem",
    paddingBlock: "1rem",
    textAlign: "center",
    ":empty": { display: "none" },
  },
});

export const Combobox = ComboboxPrimitive.Root;

export interface ComboboxInputProps extends Omit<ComponentProps<typeof ComboboxPrimitive.Input>, "className" | "style">, Styled {
  showClear?: boolean;
  showTrigger?: boolean;
  children?: ReactNode;
}

export function ComboboxInput({ showClear = false, showTrigger = true, className, style, children, disabled, ...props }: ComboboxInputProps) {
  const invalid = isAriaInvalid(props["aria-invalid"]);
  return (
    <div {...sx(styles.wrapper)}>
      <ComboboxPrimitive.Input
        data-slot="combobox-input"
        disabled={disabled}
        {...props}
        {...sx(
          controlStyles.base,
          controlStyles.field,
          styles.input,
          invalid && controlStyles.invalid,
          disabled && controlStyles.disabled,
          classNameStyle(className),
          style,
        )}
      />
      {children}
      {showClear ? (
        <ComboboxPrimitive.Clear data-slot="combobox-clear" aria-label="Temizle" {...sx(styles.button)}>
          <X size={16} />
        </ComboboxPrimitive.Clear>
      ) : showTrigger ? (
        <ComboboxPrimitive.Trigger data-slot="combobox-trigger" aria-label="Listeyi aç" {...sx(styles.button)}>
          <ChevronDown size={16} />
        </ComboboxPrimitive.Trigger>
      ) : null}
    </div>
  );
}

export interface ComboboxContentProps
  extends Omit<ComponentProps<typeof ComboboxPrimitive.Popup>, "className" | "style">, Styled, PopupPlacement {
  anchor?: ComponentProps<typeof ComboboxPrimitive.Positioner>["anchor"];
}

export function ComboboxContent({
  anchor,
  side,
  align = "start",
  sideOffset,
  alignOffset,
  className,
  style,
  ...props
}: ComboboxContentProps) {
  const positioner = usePopupPositioner({ side, align, sideOffset, alignOffset });
  return (
    <ComboboxPrimitive.Portal>
      <ComboboxPrimitive.Positioner {...positioner} anchor={anchor}>
        <ComboboxPrimitive.Popup
          data-slot="combobox-content"
          {...props}
          className={popupClassName(styles.content, className, style)}
        />
      </ComboboxPrimitive.Positioner>
    </ComboboxPrimitive.Portal>
  );
}

export function ComboboxList({ className, style, ...props }: Omit<ComponentProps<typeof ComboboxPrimitive.List>, "className" | "style"> & Styled) {
  return <ComboboxPrimitive.List data-slot="combobox-list" {...props} {...sx(classNameStyle(className), style)} />;
}

export function ComboboxItem({ className, style, children, ...props }: Omit<ComponentProps<typeof ComboboxPrimitive.Item>, "className" | "style"> & Styled) {
  return (
    <ComboboxPrimitive.Item
      data-slot="combobox-item"
      {...props}
      className={itemClassName(styles.item, className, style)}
    >
      {wrapTextChildren(children as ReactNode)}
      <ComboboxPrimitive.ItemIndicator {...sx(itemStyles.check, styles.check)}>
        <Check size={16} />
      </ComboboxPrimitive.ItemIndicator>
    </ComboboxPrimitive.Item>
  );
}

export function ComboboxEmpty({ className, style, ...props }: Omit<ComponentProps<typeof ComboboxPrimitive.Empty>, "className" | "style"> & Styled) {
  return <ComboboxPrimitive.Empty data-slot="combobox-empty" {...props} {...sx(styles.empty, classNameStyle(className), style)} />;
}
