import { AlertDialog as AlertDialogPrimitive } from "@base-ui/react/alert-dialog";
import type { ComponentProps, ReactNode } from "react";
import { Button, type ButtonProps } from "./button.tsx";
import { DialogFrame } from "./dialog-frame.tsx";
import { dialogStyles } from "./dialog-styles.ts";
import { classNameStyle, sx, type Styled } from "./style.tsx";

export function AlertDialog(props: ComponentProps<typeof AlertDialogPrimitive.Root>) {
  return <AlertDialogPrimitive.Root data-slot="alert-dialog" {...props} />;
}

export const AlertDialogTrigger = AlertDialogPrimitive.Trigger;

export interface AlertDialogContentProps extends Omit<ComponentProps<typeof AlertDialogPrimitive.Popup>, "className" | "style">, Styled {
  size?: "default" | "sm";
  children?: ReactNode;
}

export function AlertDialogContent({ size = "default", className, style, children, ...props }: AlertDialogContentProps) {
  return (
    <DialogFrame
      slot="alert-dialog"
      size={size}
      surface={dialogStyles[size]}
      body={dialogStyles.body}
      className={className}
      style={style}
      {...props}
    >
      {children}
    </DialogFrame>
  );
}

export function AlertDialogHeader({ className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style"> & Styled) {
  return <div data-slot="alert-dialog-header" {...props} {...sx(dialogStyles.header, classNameStyle(className), style)} />;
}

export function AlertDialogFooter({ className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style"> & Styled) {
  return <div data-slot="alert-dialog-footer" {...props} {...sx(dialogStyles.footer, classNameStyle(className), style)} />;
}

export function AlertDialogTitle({ className, style, ...props }: Omit<ComponentProps<typeof AlertDialogPrimitive.Title>, "className" | "style"> & Styled) {
  return <AlertDialogPrimitive.Title data-slot="alert-dialog-title" {...props} {...sx(dialogStyles.title, classNameStyle(className), style)} />;
}

export function AlertDialogDescription({
  className,
  style,
  ...props
}: Omit<ComponentProps<typeof AlertDialogPrimitive.Description>, "className" | "style"> & Styled) {
  return (
    <AlertDialogPrimitive.Description
      data-slot="alert-dialog-description"
      {...props}
      {...sx(dialogStyles.description, classNameStyle(className), style)}
    />
  );
}

export function AlertDialogAction(props: ButtonProps) {
  return <Button data-slot="alert-dialog-action" {...props} />;
}

export function AlertDialogCancel({ variant = "outline", ...props }: ButtonProps) {
  return <AlertDialogPrimitive.Close data-slot="alert-dialog-cancel" render={<Button variant={variant} {...props} />} />;
}
