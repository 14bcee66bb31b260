import * as stylex from "@stylexjs/stylex";
import { Popover as PopoverPrimitive } from "@base-ui/react/popover";
import type { ComponentProps } from "react";
import { popupClassName, usePopupPositioner, type PopupPlacement } from "./popup.ts";
import { classNameStyle, sx, type Styled } from "./style.tsx";

const styles = stylex.create({
  content: { display: "flex", flexDirection: "column", gap: ".75rem", padding: ".75rem", width: "18rem" },
  header: { display: "flex", flexDirection: "column", gap: ".25rem", fontSize: ".875rem" },
  title: { fontSize: ".875rem", fontWeight: 500, fontFamily: "inherit", margin: 0 },
  description: { color: "var(--muted-foreground)", fontFamily: "inherit", margin: 0 },
});

export const Popover = (props: ComponentProps<typeof PopoverPrimitive.Root>) => <PopoverPrimitive.Root {...props} />;
export const PopoverTrigger = PopoverPrimitive.Trigger;

export interface PopoverContentProps
  extends Omit<ComponentProps<typeof PopoverPrimitive.Popup>, "className" | "style">, Styled, PopupPlacement {
  anchor?: ComponentProps<typeof PopoverPrimitive.Positioner>["anchor"];
}

export function PopoverContent({
  anchor,
  side,
  align,
  sideOffset,
  alignOffset,
  className,
  style,
  ...props
}: PopoverContentProps) {
  const positioner = usePopupPositioner({ side, align, sideOffset, alignOffset });
  return (
    <PopoverPrimitive.Portal>
      <PopoverPrimitive.Positioner {...positioner} anchor={anchor}>
        <PopoverPrimitive.Popup
          data-slot="popover-content"
          {...props}
          className={popupClassName(styles.content, className, style)}
        />
      </PopoverPrimitive.Positioner>
    </PopoverPrimitive.Portal>
  );
}

export function PopoverHeader({ className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style"> & Styled) {
  return <div data-slot="popover-header" {...props} {...sx(styles.header, classNameStyle(className), style)} />;
}

export function PopoverTitle({ className, style, ...props }: Omit<ComponentProps<typeof PopoverPrimitive.Title>, "className" | "style"> & Styled) {
  return <PopoverPrimitive.Title data-slot="popover-title" {...props} {...sx(styles.title, classNameStyle(className), style)} />;
}

export function PopoverDescription({ className, style, ...props }: Omit<ComponentProps<typeof PopoverPrimitive.Description>, "className" | "style"> & Styled) {
  return (
    <PopoverPrimitive.Description data-slot="popover-description" {...props} {...sx(styles.description, classNameStyle(className), style)} />
  );
}
