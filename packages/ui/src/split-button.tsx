import * as stylex from "@stylexjs/stylex";
import { ChevronDown } from "lucide-react";
import type { ReactNode } from "react";
import { Button, type ButtonProps } from "./button.tsx";
import { DropdownMenu, DropdownMenuTrigger } from "./dropdown-menu.tsx";
import { sx } from "./style.tsx";

export interface SplitButtonProps extends ButtonProps {
  menu: ReactNode;
  menuLabel: string;
  menuDisabled?: boolean;
}

const styles = stylex.create({
  group: {
    display: "inline-flex",
    alignItems: "stretch",
    transitionProperty: "transform",
    transitionDuration: { default: ".15s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "cubic-bezier(.2, 0, 0, 1)",
    transform: {
      default: null,
      ":has([data-split-main]:active)": { default: "scale(.96)", "@media (prefers-reduced-motion: reduce)": null },
    },
    // A half's own ring, 2px beyond it, would run across the other half: the ring goes around the
    // joined pair instead, whichever half has keyboard focus.
    borderRadius: 9999,
    outlineStyle: { default: "none", ":has(:focus-visible)": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
    outlineOffset: "2px",
  },
  half: { outlineStyle: { default: "none", ":focus-visible": "none" } },
  main: {
    borderStartEndRadius: 0,
    borderEndEndRadius: 0,
  },
  mainOutline: { borderInlineEndWidth: 0 },
  menu: { borderStartStartRadius: 0, borderEndStartRadius: 0, marginInlineStart: 1 },
  menuOutline: { marginInlineStart: 0 },
});

export function SplitButton({
  menu,
  menuLabel,
  disabled = false,
  menuDisabled,
  size,
  variant = "default",
  style,
  ...props
}: SplitButtonProps) {
  const outline = variant === "outline";
  return (
    <div role="group" data-slot="split-button" {...sx(styles.group)}>
      <Button
        data-split-main=""
        variant={variant}
        size={size}
        disabled={disabled}
        pressMotion={false}
        {...props}
        style={[styles.half, styles.main, outline && styles.mainOutline, style]}
      />
      <DropdownMenu>
        <DropdownMenuTrigger
          disabled={menuDisabled ?? disabled}
          render={
            <Button
              variant={variant}
              size="icon"
              aria-label={menuLabel}
              pressMotion={false}
              style={[styles.half, styles.menu, outline && styles.menuOutline]}
            />
          }
        >
          <ChevronDown />
        </DropdownMenuTrigger>
        {menu}
      </DropdownMenu>
    </div>
  );
}
