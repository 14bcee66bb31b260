import * as stylex from "@stylexjs/stylex";
import { Dialog as DialogPrimitive } from "@base-ui/react/dialog";
import { X } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";
import { Button } from "./button.tsx";
import { DialogFrame } from "./dialog-frame.tsx";
import { dialogStyles } from "./dialog-styles.ts";
import { visuallyHidden } from "./kbd.tsx";
import { classNameStyle, sx, type Styled } from "./style.tsx";
import { typographyTokens } from "./tokens.stylex.ts";

const styles = stylex.create({
  text: {
    fontFamily: typographyTokens.fontMono,
    fontSize: typographyTokens.textXs,
    lineHeight: 1.5,
    whiteSpace: "pre-wrap",
    overflowWrap: "anywhere",
    width: "80ch",
    maxWidth: "100%",
    overflowY: "auto",
    minHeight: 0,
    margin: 0,
  },
});

export function Dialog(props: ComponentProps<typeof DialogPrimitive.Root>) {
  return <DialogPrimitive.Root data-slot="dialog" {...props} />;
}

export function DialogTrigger({ className, style, ...props }: Omit<ComponentProps<typeof DialogPrimitive.Trigger>, "className" | "style"> & Styled) {
  return <DialogPrimitive.Trigger data-slot="dialog-trigger" {...props} {...sx(classNameStyle(className), style)} />;
}

export function DialogClose({ className, style, ...props }: Omit<ComponentProps<typeof DialogPrimitive.Close>, "className" | "style"> & Styled) {
  return <DialogPrimitive.Close data-slot="dialog-close" {...props} {...sx(classNameStyle(className), style)} />;
}

export interface DialogContentProps extends Omit<ComponentProps<typeof DialogPrimitive.Popup>, "className" | "style">, Styled {
  size?: "default" | "lg" | "text";
  showCloseButton?: boolean;
  closeLabel?: string;
  children?: ReactNode;
}

export function DialogContent({
  size = "default",
  showCloseButton = true,
  closeLabel = "Kapat",
  className,
  style,
  children,
  ...props
}: DialogContentProps) {
  return (
    <DialogFrame
      slot="dialog"
      size={size}
      surface={[dialogStyles[size === "text" ? "default" : size], size === "text" && dialogStyles.text]}
      body={[dialogStyles.body, size === "text" && dialogStyles.bodyText]}
      after={
        showCloseButton && (
          <DialogPrimitive.Close
            data-slot="dialog-close"
            render={<Button variant="ghost" size="icon" style={dialogStyles.close} />}
          >
            <X size={16} />
            <span {...sx(visuallyHidden)}>{closeLabel}</span>
          </DialogPrimitive.Close>
        )
      }
      className={className}
      style={style}
      {...props}
    >
      {children}
    </DialogFrame>
  );
}

export function DialogHeader({ className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style"> & Styled) {
  return <div data-slot="dialog-header" {...props} {...sx(dialogStyles.header, classNameStyle(className), style)} />;
}

export interface DialogFooterProps extends Omit<ComponentProps<"div">, "className" | "style">, Styled {
  showCloseButton?: boolean;
  closeLabel?: string;
}

export function DialogFooter({ showCloseButton = false, closeLabel = "Kapat", className, style, children, ...props }: DialogFooterProps) {
  return (
    <div data-slot="dialog-footer" {...props} {...sx(dialogStyles.footer, classNameStyle(className), style)}>
      {children}
      {showCloseButton && <DialogPrimitive.Close render={<Button variant="outline" />}>{closeLabel}</DialogPrimitive.Close>}
    </div>
  );
}

export function DialogTitle({ className, style, ...props }: Omit<ComponentProps<typeof DialogPrimitive.Title>, "className" | "style"> & Styled) {
  return <DialogPrimitive.Title data-slot="dialog-title" {...props} {...sx(dialogStyles.title, classNameStyle(className), style)} />;
}

export function DialogDescription({ className, style, ...props }: Omit<ComponentProps<typeof DialogPrimitive.Description>, "className" | "style"> & Styled) {
  return (
    <DialogPrimitive.Description data-slot="dialog-description" {...props} {...sx(dialogStyles.description, classNameStyle(className), style)} />
  );
}

export function DialogText({ className, style, ...props }: Omit<ComponentProps<"pre">, "className" | "style"> & Styled) {
  return <pre data-slot="dialog-text" {...props} {...sx(styles.text, classNameStyle(className), style)} />;
}
