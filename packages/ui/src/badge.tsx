import * as stylex from "@stylexjs/stylex";
import { useRender } from "@base-ui/react/use-render";
import type { ComponentProps, ReactElement, ReactNode } from "react";
import { classNameStyle, sx, wrapTextChildren, type StyleEntry } from "./style.tsx";

export type BadgeVariant = "default" | "destructive" | "ghost" | "link" | "outline" | "secondary" | "warning";

export interface BadgeProps extends Omit<ComponentProps<"span">, "className" | "style"> {
  variant?: BadgeVariant;
  render?: ReactElement;
  className?: string;
  style?: StyleEntry;
  children?: ReactNode;
}

const styles = stylex.create({
  base: {
    display: "inline-flex",
    alignItems: "center",
    justifyContent: "center",
    gap: ".25rem",
    height: "1.25rem",
    paddingInline: ".5rem",
    borderRadius: 9999,
    fontSize: ".75rem",
    fontWeight: 500,
    lineHeight: "1rem",
    width: "fit-content",
    whiteSpace: "nowrap",
    overflow: "hidden",
    flexShrink: 0,
    outline: "none",
    boxShadow: { default: null, ":focus-visible": "0 0 0 1px var(--ring)" },
  },
  default: { backgroundColor: "var(--primary)", color: "var(--primary-foreground)", fontFamily: "var(--font-sans-inverse)" },
  destructive: {
    backgroundColor: "color-mix(in srgb, var(--destructive) 10%, transparent)",
    color: "var(--destructive)",
  },
  ghost: {
    backgroundColor: { default: "transparent", ":hover": "var(--muted)" },
    color: { default: "inherit", ":hover": "var(--muted-foreground)" },
  },
  link: {
    backgroundColor: "transparent",
    color: "var(--primary)",
    textDecorationLine: { default: "none", ":hover": "underline" },
    textUnderlineOffset: "4px",
  },
  outline: {
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: "var(--border)",
    color: "var(--foreground)",
  },
  secondary: { backgroundColor: "var(--secondary)", color: "var(--secondary-foreground)" },
  warning: {
    backgroundColor: "color-mix(in srgb, var(--warning) 15%, transparent)",
    color: "var(--warning)",
  },
});

export function Badge({ variant = "default", render, className, style, children, ...props }: BadgeProps) {
  return useRender({
    defaultTagName: "span",
    render,
    props: {
      "data-slot": "badge",
      "data-variant": variant,
      ...props,
      ...sx(styles.base, styles[variant], classNameStyle(className), style),
      children: wrapTextChildren(children),
    },
  });
}
