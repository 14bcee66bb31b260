import * as stylex from "@stylexjs/stylex";
import { Select as SelectPrimitive } from "@base-ui/react/select";
import { Check, ChevronDown, ChevronUp } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";
import { controlStyles, isAriaInvalid } from "./control.ts";
import { itemClassName, itemStyles } from "./item-styles.ts";
import { popupClassName, usePopupPositioner, type PopupPlacement } from "./popup.ts";
import { classNameStyle, sx, TEXT_TRIM, wrapTextChildren, type Styled } from "./style.tsx";

const styles = stylex.create({
  trigger: {
    display: "flex",
    alignItems: "center",
    justifyContent: "space-between",
    gap: ".375rem",
    width: "100%",
    borderRadius: 9999,
    whiteSpace: "nowrap",
    userSelect: "none",
    textAlign: "start",
  },
  default: { height: "2.5rem", paddingInlineStart: "1rem", paddingInlineEnd: ".75rem" },
  sm: { height: "1.75rem", paddingInlineStart: ".75rem", paddingInlineEnd: ".5rem" },
  disabled: { opacity: 0.5, cursor: "not-allowed", pointerEvents: "none" },
  chevron: { width: "1rem", height: "1rem", color: "var(--muted-foreground)" },
  value: { flex: 1, minWidth: 0, overflow: "hidden", textOverflow: "ellipsis", textAlign: "start" },
  placeholder: { color: "var(--muted-foreground)" },
  content: {
    width: "var(--anchor-width)",
    minWidth: "9rem",
    maxHeight: "var(--available-height)",
    overflowY: "auto",
  },
  list: { padding: ".25rem" },
  scroll: {
    position: "sticky",
    display: "flex",
    justifyContent: "center",
    width: "100%",
    backgroundColor: "var(--popover)",
    paddingBlock: ".25rem",
    zIndex: 1,
  },
  scrollUp: { top: 0 },
  scrollDown: { bottom: 0 },
  // The popup opens with the chosen item's text over the trigger's value: with the list's .25rem and
  // this padding the text starts 1rem in, as in the trigger, so the popup's edge meets the trigger's.
  item: { gap: ".375rem", width: "100%", paddingLeft: ".75rem", paddingRight: "2rem" },
  itemText: { display: "flex", gap: ".5rem", whiteSpace: "nowrap" },
  itemCheck: { right: ".5rem" },
  itemDisabled: { opacity: 0.5, cursor: "not-allowed" },
});

export const Select = SelectPrimitive.Root;

export interface SelectTriggerProps extends Omit<ComponentProps<typeof SelectPrimitive.Trigger>, "className" | "style">, Styled {
  size?: "default" | "sm";
}

export function SelectTrigger({ size = "default", className, style, children, ...props }: SelectTriggerProps) {
  const invalid = isAriaInvalid(props["aria-invalid"]);
  return (
    <SelectPrimitive.Trigger
      data-slot="select-trigger"
      data-size={size}
      {...props}
      className={(state) =>
        sx(
          controlStyles.base,
          styles.trigger,
          styles[size],
          invalid && controlStyles.invalid,
          state.disabled && styles.disabled,
          classNameStyle(className),
          style,
        ).className ?? ""
      }
    >
      {children}
      <SelectPrimitive.Icon render={<ChevronDown {...sx(styles.chevron)} />} />
    </SelectPrimitive.Trigger>
  );
}

export function SelectValue({ className, style, ...props }: Omit<ComponentProps<typeof SelectPrimitive.Value>, "className" | "style"> & Styled) {
  return (
    <SelectPrimitive.Value
      data-slot="select-value"
      {...props}
      className={(state) =>
        sx(TEXT_TRIM, styles.value, state.placeholder && styles.placeholder, classNameStyle(className), style).className ?? ""
      }
    />
  );
}

export interface SelectContentProps
  extends Omit<ComponentProps<typeof SelectPrimitive.Popup>, "className" | "style">, Styled, PopupPlacement {
  alignItemWithTrigger?: boolean;
}

export function SelectContent({
  alignItemWithTrigger = true,
  side,
  align,
  sideOffset,
  alignOffset,
  className,
  style,
  children,
  ...props
}: SelectContentProps) {
  const positioner = usePopupPositioner({ side, align, sideOffset, alignOffset });
  return (
    <SelectPrimitive.Portal>
      <SelectPrimitive.Positioner {...positioner} alignItemWithTrigger={alignItemWithTrigger}>
        <SelectPrimitive.Popup
          data-slot="select-content"
          data-align-trigger={alignItemWithTrigger ? "true" : "false"}
          {...props}
          // A popup that opens over its trigger appears in place; animating it would look like a jump.
          className={popupClassName(styles.content, className, style, !alignItemWithTrigger)}
        >
          <SelectPrimitive.ScrollUpArrow data-slot="select-scroll-up-button" {...sx(styles.scroll, styles.scrollUp)}>
            <ChevronUp size={16} />
          </SelectPrimitive.ScrollUpArrow>
          <SelectPrimitive.List {...sx(styles.list)}>{children}</SelectPrimitive.List>
          <SelectPrimitive.ScrollDownArrow data-slot="select-scroll-down-button" {...sx(styles.scroll, styles.scrollDown)}>
            <ChevronDown size={16} />
          </SelectPrimitive.ScrollDownArrow>
        </SelectPrimitive.Popup>
      </SelectPrimitive.Positioner>
    </SelectPrimitive.Portal>
  );
}

export function SelectItem({ className, style, children, ...props }: Omit<ComponentProps<typeof SelectPrimitive.Item>, "className" | "style"> & Styled) {
  return (
    <SelectPrimitive.Item
      data-slot="select-item"
      {...props}
      className={itemClassName(styles.item, className, style, styles.itemDisabled)}
    >
      <SelectPrimitive.ItemText {...sx(styles.itemText)}>{wrapTextChildren(children as ReactNode)}</SelectPrimitive.ItemText>
      <SelectPrimitive.ItemIndicator {...sx(itemStyles.check, styles.itemCheck)}>
        <Check />
      </SelectPrimitive.ItemIndicator>
    </SelectPrimitive.Item>
  );
}
