import * as stylex from "@stylexjs/stylex";
import { Dialog as DialogPrimitive } from "@base-ui/react/dialog";
import { Command as CommandPrimitive, useCommandState } from "cmdk";
import { Search } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";
import { dialogStyles } from "./dialog-styles.ts";
import { itemStyles } from "./item-styles.ts";
import { Kbd, visuallyHidden, type KbdProps } from "./kbd.tsx";
import { isTransitioning } from "./popup.ts";
import { classNameStyle, sx, wrapTextChildren, type Styled } from "./style.tsx";
import { dialogFinalFocus } from "./focus-return.ts";

const styles = stylex.create({
  root: {
    display: "flex",
    flexDirection: "column",
    width: "100%",
    height: "100%",
    overflow: "hidden",
    backgroundColor: "var(--popover)",
    color: "var(--popover-foreground)",
  },
  dialog: {
    position: "fixed",
    top: "20vh",
    left: "50%",
    zIndex: 50,
    width: "36rem",
    maxWidth: "calc(100% - 2rem)",
    transform: "translateX(-50%) scale(1)",
  },
  dialogHidden: {
    opacity: 0,
    transform: {
      default: "translateX(-50%) scale(.98)",
      "@media (prefers-reduced-motion: reduce)": "translateX(-50%) scale(1)",
    },
  },
  inputWrapper: {
    display: "flex",
    alignItems: "center",
    gap: ".5rem",
    paddingInline: ".75rem",
    borderBottomWidth: 1,
    borderBottomStyle: "solid",
    borderBottomColor: "var(--border)",
  },
  searchIcon: { width: "1rem", height: "1rem", flexShrink: 0, color: "var(--muted-foreground)" },
  input: {
    flex: 1,
    minWidth: 0,
    height: "2.75rem",
    backgroundColor: "transparent",
    borderWidth: 0,
    outline: "none",
    fontSize: ".875rem",
    color: "var(--foreground)",
    "::placeholder": { color: "var(--muted-foreground)" },
  },
  list: { maxHeight: "20rem", overflowY: "auto", scrollPaddingBlock: ".25rem" },
  empty: { color: "var(--muted-foreground)", fontSize: ".875rem", paddingBlock: "1.5rem", textAlign: "center" },
  group: { padding: ".25rem", color: "var(--foreground)" },
  separator: { height: 1, backgroundColor: "var(--border)" },
  item: {
    backgroundColor: { default: null, ":is([data-selected=true])": "var(--accent)" },
    color: { default: null, ":is([data-selected=true])": "var(--accent-foreground)" },
    opacity: { default: null, ":is([data-disabled=true])": 0.5 },
    pointerEvents: { default: null, ":is([data-disabled=true])": "none" },
  },
  shortcut: { marginInlineStart: "auto" },
});

// cmdk renders group headings itself; this is the only way to style them without a selector of our own.
const headingClass = "korvane-command-heading";

export function Command({ className, style, ...props }: Omit<ComponentProps<typeof CommandPrimitive>, "className" | "style"> & Styled) {
  return <CommandPrimitive data-slot="command" {...props} {...sx(styles.root, classNameStyle(className), style)} />;
}

export interface CommandDialogProps extends Omit<ComponentProps<typeof DialogPrimitive.Root>, "children"> {
  title?: string;
  description?: string;
  commandProps?: Omit<ComponentProps<typeof CommandPrimitive>, "className" | "style">;
  children?: ReactNode;
}

export function CommandDialog({
  title = "Komut paleti",
  description = "Bir komut ara ve çalıştır",
  commandProps,
  children,
  ...props
}: CommandDialogProps) {
  return (
    <DialogPrimitive.Root data-slot="command-dialog" {...props}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Backdrop
          data-slot="dialog-overlay"
          className={(state) =>
            sx(dialogStyles.overlay, isTransitioning(state.transitionStatus) && dialogStyles.overlayHidden).className ?? ""
          }
        />
        <DialogPrimitive.Popup
          finalFocus={dialogFinalFocus}
          data-slot="command-dialog-content"
          className={(state) =>
            sx(dialogStyles.surface, styles.dialog, isTransitioning(state.transitionStatus) && styles.dialogHidden).className ?? ""
          }
        >
          <DialogPrimitive.Title {...sx(visuallyHidden)}>{title}</DialogPrimitive.Title>
          <DialogPrimitive.Description {...sx(visuallyHidden)}>{description}</DialogPrimitive.Description>
          <Command {...commandProps}>{children}</Command>
        </DialogPrimitive.Popup>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}

export function CommandInput({ className, style, ...props }: Omit<ComponentProps<typeof CommandPrimitive.Input>, "className" | "style"> & Styled) {
  return (
    <div data-slot="command-input-wrapper" {...sx(styles.inputWrapper)}>
      <Search aria-hidden="true" {...sx(styles.searchIcon)} />
      <CommandPrimitive.Input data-slot="command-input" {...props} {...sx(styles.input, classNameStyle(className), style)} />
    </div>
  );
}

export function CommandList({ className, style, ...props }: Omit<ComponentProps<typeof CommandPrimitive.List>, "className" | "style"> & Styled) {
  return (
    <CommandPrimitive.List label="Öneriler" data-slot="command-list" {...props} {...sx(styles.list, classNameStyle(className), style)} />
  );
}

export function CommandEmpty({ className, style, ...props }: Omit<ComponentProps<typeof CommandPrimitive.Empty>, "className" | "style"> & Styled) {
  return <CommandPrimitive.Empty data-slot="command-empty" {...props} {...sx(styles.empty, classNameStyle(className), style)} />;
}

export function CommandGroup({ className, style, ...props }: Omit<ComponentProps<typeof CommandPrimitive.Group>, "className" | "style"> & Styled) {
  const composed = sx(styles.group, classNameStyle(className), style);
  return (
    <CommandPrimitive.Group
      data-slot="command-group"
      {...props}
      className={`${composed.className ?? ""} ${headingClass}`}
      style={composed.style}
    />
  );
}

// A listbox may hold only options and groups: the rule between groups is drawn by a plain element that
// assistive technology skips, shown like the library's own separator only while nothing is searched.
export function CommandSeparator({ className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style" | "children"> & Styled) {
  const searching = useCommandState((state) => state.search !== "");
  if (searching) return null;
  return <div data-slot="command-separator" aria-hidden="true" {...props} {...sx(styles.separator, classNameStyle(className), style)} />;
}

export function CommandItem({ className, style, children, ...props }: Omit<ComponentProps<typeof CommandPrimitive.Item>, "className" | "style"> & Styled) {
  return (
    <CommandPrimitive.Item data-slot="command-item" {...props} {...sx(itemStyles.row, styles.item, classNameStyle(className), style)}>
      {wrapTextChildren(children)}
    </CommandPrimitive.Item>
  );
}

export function CommandShortcut({ style, ...props }: KbdProps) {
  return <Kbd data-slot="command-shortcut" {...props} style={[styles.shortcut, style]} />;
}
