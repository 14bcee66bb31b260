import * as stylex from "@stylexjs/stylex";
import { Tooltip as TooltipPrimitive } from "@base-ui/react/tooltip";
import type { ComponentProps } from "react";
import { isTransitioning, POPUP_STYLES, type PopupAlign, type PopupSide } from "./popup.ts";
import { classNameStyle, sx, type Styled } from "./style.tsx";

const styles = stylex.create({
  content: {
    display: "inline-flex",
    alignItems: "center",
    gap: ".375rem",
    width: "fit-content",
    maxWidth: "20rem",
    textWrap: "balance",
    fontSize: ".75rem",
    lineHeight: "1rem",
    paddingBlock: ".375rem",
    paddingInline: ".625rem",
    borderRadius: "var(--radius)",
    backgroundColor: "var(--tooltip, var(--primary))",
    color: "var(--tooltip-foreground, var(--primary-foreground))",
    fontFamily: "var(--font-sans-inverse)",
    transformOrigin: "var(--transform-origin)",
    opacity: 1,
    transform: "scale(1)",
    transitionProperty: "opacity, transform",
    transitionDuration: { default: ".2s, .26s", "@media (prefers-reduced-motion: reduce)": ".2s, 0s" },
    transitionTimingFunction: "cubic-bezier(.16, 1, .3, 1)",
  },
  hidden: { opacity: 0, transform: { default: "scale(.97)", "@media (prefers-reduced-motion: reduce)": "scale(1)" } },
});

export function Tooltip(props: ComponentProps<typeof TooltipPrimitive.Root>) {
  return <TooltipPrimitive.Root data-slot="tooltip" {...props} />;
}

export function TooltipTrigger({ className, style, ...props }: Omit<ComponentProps<typeof TooltipPrimitive.Trigger>, "className" | "style"> & Styled) {
  return <TooltipPrimitive.Trigger data-slot="tooltip-trigger" {...props} {...sx(classNameStyle(className), style)} />;
}

export interface TooltipContentProps extends Omit<ComponentProps<typeof TooltipPrimitive.Popup>, "className" | "style">, Styled {
  side?: PopupSide;
  align?: PopupAlign;
  sideOffset?: number;
  alignOffset?: number;
}

export function TooltipContent({ side = "top", align = "center", sideOffset = 6, alignOffset = 0, className, style, ...props }: TooltipContentProps) {
  return (
    <TooltipPrimitive.Portal>
      <TooltipPrimitive.Positioner side={side} align={align} sideOffset={sideOffset} alignOffset={alignOffset} {...sx(POPUP_STYLES.positioner)}>
        <TooltipPrimitive.Popup
          data-slot="tooltip-content"
          {...props}
          className={(state) =>
            sx(styles.content, isTransitioning(state.transitionStatus) && styles.hidden, classNameStyle(className), style).className ?? ""
          }
        />
      </TooltipPrimitive.Positioner>
    </TooltipPrimitive.Portal>
  );
}
