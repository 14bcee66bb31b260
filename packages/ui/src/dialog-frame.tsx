import { Dialog as DialogPrimitive } from "@base-ui/react/dialog";
import { useRef, type ComponentProps, type ReactNode } from "react";
import { dialogOverlayClassName, dialogPopupClassName } from "./dialog-styles.ts";
import { dialogFinalFocus, dialogInitialFocus } from "./focus-return.ts";
import { sx, type StyleEntry, type Styled } from "./style.tsx";

export interface DialogFrameProps extends Omit<ComponentProps<typeof DialogPrimitive.Popup>, "className" | "style">, Styled {
  /** The prefix of the frame's `data-slot`s: `dialog` or `alert-dialog`. */
  slot: string;
  size: string;
  surface: StyleEntry;
  body: StyleEntry;
  /** Drawn after the body, inside the popup (the close button). */
  after?: ReactNode;
  children?: ReactNode;
}

/**
 * The modal frame the dialog and the confirmation dialog share: the scrim, the centred popup that takes and gives back
 * the focus, and the body the content scrolls in. The confirmation dialog's parts are the dialog's own, so one frame
 * serves under either root.
 */
export function DialogFrame({ slot, size, surface, body, after, className, style, children, ...props }: DialogFrameProps) {
  const popup = useRef<HTMLDivElement>(null);
  return (
    <DialogPrimitive.Portal>
      <DialogPrimitive.Backdrop data-slot={`${slot}-overlay`} className={dialogOverlayClassName} />
      <DialogPrimitive.Popup
        ref={popup}
        initialFocus={dialogInitialFocus(popup)}
        finalFocus={dialogFinalFocus}
        data-slot={`${slot}-content`}
        data-size={size}
        {...props}
        className={dialogPopupClassName(surface, className, style)}
      >
        <div data-slot={`${slot}-body`} {...sx(body)}>
          {children}
        </div>
        {after}
      </DialogPrimitive.Popup>
    </DialogPrimitive.Portal>
  );
}
