import * as stylex from "@stylexjs/stylex";
import { Menu } from "@base-ui/react/menu";
import { Check } from "lucide-react";
import type { ComponentProps, KeyboardEvent, ReactNode } from "react";
import { itemClassName, itemStyles } from "./item-styles.ts";
import { Kbd } from "./kbd.tsx";
import { handleMenuShortcut } from "./menu-shortcuts.ts";
import { popupClassName, usePopupPositioner, type PopupPlacement } from "./popup.ts";
import { classNameStyle, sx, wrapTextChildren, type Styled } from "./style.tsx";

const styles = stylex.create({
  content: {
    padding: ".25rem",
    minWidth: "10rem",
    maxHeight: "var(--available-height)",
    overflowY: "auto",
    overflowX: "hidden",
  },
  destructive: { color: "var(--destructive)" },
  destructiveHighlighted: {
    backgroundColor: "color-mix(in srgb, var(--destructive) 10%, transparent)",
    color: "var(--destructive)",
  },
  inset: { paddingInlineStart: "2rem" },
  radioCheck: { insetInlineStart: ".5rem" },
  label: {
    color: "var(--muted-foreground)",
    fontSize: ".75rem",
    fontWeight: 500,
    lineHeight: "1rem",
    paddingBlock: ".375rem",
    paddingInline: ".5rem",
  },
  separator: {
    height: 1,
    backgroundColor: "var(--border)",
    marginBlock: ".25rem",
    marginInline: "-.25rem",
  },
});

export const DropdownMenu = (props: ComponentProps<typeof Menu.Root>) => <Menu.Root {...props} />;

export function DropdownMenuTrigger({ className, style, ...props }: Omit<ComponentProps<typeof Menu.Trigger>, "className" | "style"> & Styled) {
  return <Menu.Trigger data-slot="dropdown-menu-trigger" {...props} {...sx(classNameStyle(className), style)} />;
}

export function DropdownMenuGroup({ className, style, ...props }: Omit<ComponentProps<typeof Menu.Group>, "className" | "style"> & Styled) {
  return <Menu.Group data-slot="dropdown-menu-group" {...props} {...sx(classNameStyle(className), style)} />;
}

export function DropdownMenuRadioGroup({ className, style, ...props }: Omit<ComponentProps<typeof Menu.RadioGroup>, "className" | "style"> & Styled) {
  return <Menu.RadioGroup data-slot="dropdown-menu-radio-group" {...props} {...sx(classNameStyle(className), style)} />;
}

export interface DropdownMenuContentProps extends Omit<ComponentProps<typeof Menu.Popup>, "className" | "style">, Styled, PopupPlacement {
  collisionPadding?: number;
}

export function DropdownMenuContent({
  side,
  align = "start",
  sideOffset,
  alignOffset,
  collisionPadding = 8,
  className,
  style,
  onKeyDownCapture,
  ...props
}: DropdownMenuContentProps) {
  const positioner = usePopupPositioner({ side, align, sideOffset, alignOffset });
  return (
    <Menu.Portal>
      <Menu.Positioner {...positioner} collisionPadding={collisionPadding}>
        <Menu.Popup
          data-slot="dropdown-menu-content"
          onKeyDownCapture={(event: KeyboardEvent<HTMLDivElement>) => {
            onKeyDownCapture?.(event as Parameters<NonNullable<typeof onKeyDownCapture>>[0]);
            if (!event.defaultPrevented) handleMenuShortcut(event);
          }}
          {...props}
          className={popupClassName(styles.content, className, style)}
        />
      </Menu.Positioner>
    </Menu.Portal>
  );
}

function shortcutProps(shortcut: string | undefined) {
  return shortcut ? { "aria-keyshortcuts": shortcut, "data-shortcut": shortcut } : {};
}

export interface DropdownMenuItemProps extends Omit<ComponentProps<typeof Menu.Item>, "className" | "style">, Styled {
  variant?: "default" | "destructive";
  inset?: boolean;
  shortcut?: string;
}

export function DropdownMenuItem({ variant = "default", inset, shortcut, className, style, children, ...props }: DropdownMenuItemProps) {
  return (
    <Menu.Item
      data-slot="dropdown-menu-item"
      data-variant={variant}
      data-inset={inset ? "" : undefined}
      {...shortcutProps(shortcut)}
      {...props}
      className={(state) =>
        sx(
          itemStyles.row,
          variant === "destructive" && styles.destructive,
          state.highlighted && (variant === "destructive" ? styles.destructiveHighlighted : itemStyles.highlighted),
          state.disabled && itemStyles.disabled,
          inset && styles.inset,
          classNameStyle(className),
          style,
        ).className ?? ""
      }
    >
      {wrapTextChildren(children as ReactNode)}
      {shortcut && <Kbd style={itemStyles.shortcut}>{shortcut}</Kbd>}
    </Menu.Item>
  );
}

export interface DropdownMenuRadioItemProps extends Omit<ComponentProps<typeof Menu.RadioItem>, "className" | "style">, Styled {
  shortcut?: string;
}

export function DropdownMenuRadioItem({ shortcut, className, style, children, ...props }: DropdownMenuRadioItemProps) {
  return (
    <Menu.RadioItem
      data-slot="dropdown-menu-radio-item"
      {...shortcutProps(shortcut)}
      {...props}
      className={itemClassName(styles.inset, className, style)}
    >
      <span {...sx(itemStyles.check, styles.radioCheck)}>
        <Menu.RadioItemIndicator>
          <Check />
        </Menu.RadioItemIndicator>
      </span>
      {wrapTextChildren(children as ReactNode)}
      {shortcut && <Kbd style={itemStyles.shortcut}>{shortcut}</Kbd>}
    </Menu.RadioItem>
  );
}

export function DropdownMenuLabel({ inset, className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style"> & Styled & { inset?: boolean }) {
  return (
    <div
      data-slot="dropdown-menu-label"
      data-inset={inset ? "" : undefined}
      {...props}
      {...sx(styles.label, inset && styles.inset, classNameStyle(className), style)}
    />
  );
}

export function DropdownMenuSeparator({ className, style, ...props }: Omit<ComponentProps<typeof Menu.Separator>, "className" | "style"> & Styled) {
  return <Menu.Separator data-slot="dropdown-menu-separator" {...props} {...sx(styles.separator, classNameStyle(className), style)} />;
}
