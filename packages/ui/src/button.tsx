import * as stylex from "@stylexjs/stylex";
import { Button as ButtonPrimitive } from "@base-ui/react/button";
import type { ComponentProps, MouseEvent, ReactElement, ReactNode } from "react";
import { classNameStyle, sx, wrapTextChildren, type StyleEntry } from "./style.tsx";

export type ButtonVariant = "default" | "destructive" | "ghost" | "link" | "outline" | "secondary";

export interface ButtonProps
  extends Omit<ComponentProps<typeof ButtonPrimitive>, "className" | "style" | "render" | "children"> {
  variant?: ButtonVariant;
  size?: string;
  pressMotion?: boolean;
  render?: ReactElement;
  className?: string;
  style?: StyleEntry;
  children?: ReactNode;
}

const styles = stylex.create({
  base: {
    position: "relative",
    display: "inline-flex",
    alignItems: "center",
    justifyContent: "center",
    gap: ".25rem",
    height: "1.75rem",
    paddingInline: ".875rem",
    borderRadius: 9999,
    borderWidth: 0,
    fontSize: ".8rem",
    fontWeight: 500,
    lineHeight: 1,
    whiteSpace: "nowrap",
    userSelect: "none",
    backgroundClip: "padding-box",
    cursor: "default",
    textDecoration: "none",
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
    outlineOffset: "2px",
    // A button scrolled into view by the focus keeps its ring inside the scrolling pane.
    scrollMarginBlock: ".5rem",
    transitionProperty: "transform, background-color, color, box-shadow, opacity",
    transitionDuration: { default: ".15s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "cubic-bezier(.2, 0, 0, 1)",
    // Invisible hit area 6px beyond every edge.
    "::after": { content: '""', position: "absolute", inset: "-6px" },
  },
  press: {
    transform: {
      default: null,
      ":active:not([aria-haspopup]):not([aria-expanded]):not([data-popup-open]):not([data-slot$='-trigger'])": "scale(.96)",
    },
  },
  default: {
    backgroundColor: {
      default: "var(--primary)",
      ":hover": "color-mix(in srgb, var(--primary) 80%, transparent)",
    },
    color: "var(--primary-foreground)",
    fontFamily: "var(--font-sans-inverse)",
  },
  destructive: {
    backgroundColor: {
      default: "color-mix(in srgb, var(--destructive) 10%, transparent)",
      ":hover": "color-mix(in srgb, var(--destructive) 20%, transparent)",
    },
    color: "var(--destructive)",
  },
  ghost: {
    backgroundColor: { default: "transparent", ":hover": "var(--muted)" },
    color: { default: "inherit", ":hover": "var(--foreground)" },
  },
  link: {
    backgroundColor: "transparent",
    color: "var(--primary-ink, var(--primary))",
    textDecorationLine: { default: "none", ":hover": "underline" },
    textUnderlineOffset: "4px",
  },
  outline: {
    backgroundColor: { default: "transparent", ":hover": "var(--muted)" },
    color: { default: "inherit", ":hover": "var(--foreground)" },
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: "var(--border)",
  },
  secondary: {
    backgroundColor: {
      default: "var(--secondary)",
      ":hover": "color-mix(in srgb, var(--secondary), var(--foreground) 5%)",
    },
    color: "var(--secondary-foreground)",
  },
  icon: { width: "1.75rem", paddingInline: 0 },
  disabled: { opacity: 0.5, pointerEvents: "none", cursor: "not-allowed" },
});

function stopClick(event: MouseEvent) {
  event.preventDefault();
  event.stopPropagation();
}

/** The kit's button: a native button, or the `render` element (a router link) with the same look and states. */
export function Button({
  variant = "default",
  size = "default",
  disabled = false,
  focusableWhenDisabled = false,
  pressMotion = true,
  render,
  nativeButton,
  className,
  style,
  children,
  ...props
}: ButtonProps) {
  const native = nativeButton ?? render === undefined;
  const softDisabled = disabled && (!native || focusableWhenDisabled);
  const stateProps: Record<string, unknown> = {};
  if (native && !disabled) stateProps.type = "button";
  if (softDisabled) {
    stateProps["aria-disabled"] = true;
    stateProps.onClickCapture = stopClick;
    if (native) stateProps.type = "button";
    else stateProps.tabIndex = -1;
  }
  return (
    <ButtonPrimitive
      data-slot="button"
      data-variant={variant}
      data-size={size}
      disabled={disabled && native && !focusableWhenDisabled}
      focusableWhenDisabled={focusableWhenDisabled}
      nativeButton={native}
      {...(render ? { render } : {})}
      {...stateProps}
      {...props}
      {...sx(
        styles.base,
        pressMotion && styles.press,
        styles[variant],
        size === "icon" && styles.icon,
        disabled && styles.disabled,
        classNameStyle(className),
        style,
      )}
    >
      {wrapTextChildren(children)}
    </ButtonPrimitive>
  );
}
