import * as stylex from "@stylexjs/stylex";
import { useRender } from "@base-ui/react/use-render";
import type { ComponentProps, ReactElement, ReactNode } from "react";
import { classNameStyle, sx, TEXT_TRIM, wrapTextChildren, type Styled } from "./style.tsx";

/** The raised panel beside the sidebar that a window's content sits on; how that content overflows is the caller's. */
export const sidebarPanelStyles = stylex.create({
  panel: {
    display: "flex",
    flexDirection: "column",
    flex: 1,
    minWidth: 0,
    backgroundColor: "var(--background)",
    borderRadius: 12,
    boxShadow: "var(--panel-shadow)",
    marginBlock: 8,
    marginInlineEnd: 8,
  },
});

const styles = stylex.create({
  sidebar: {
    display: "flex",
    flexDirection: "column",
    height: "100%",
    flexShrink: 0,
    width: "var(--sidebar-width, 13.75rem)",
    backgroundColor: "var(--sidebar)",
    color: "var(--sidebar-foreground)",
    borderInlineEndWidth: 1,
    borderInlineEndStyle: "solid",
    borderInlineEndColor: "var(--sidebar-border)",
    userSelect: "none",
  },
  header: { display: "flex", flexDirection: "column", gap: ".5rem", padding: ".5rem" },
  content: { display: "flex", flexDirection: "column", flex: 1, minHeight: 0, gap: "1rem", padding: ".5rem", overflowY: "auto" },
  footer: { display: "flex", flexDirection: "column", gap: ".25rem", padding: ".5rem" },
  group: { display: "flex", flexDirection: "column", gap: ".125rem", minWidth: 0 },
  menu: { display: "flex", flexDirection: "column", gap: ".125rem", listStyle: "none", margin: 0, padding: 0, minWidth: 0 },
  item: { position: "relative", minWidth: 0 },
  button: {
    display: "flex",
    flexDirection: "row",
    alignItems: "center",
    gap: ".5rem",
    width: "100%",
    height: "1.75rem",
    paddingInline: ".5rem",
    borderRadius: "var(--radius)",
    borderWidth: 0,
    backgroundColor: { default: "transparent", ":hover": "var(--sidebar-accent)" },
    color: "var(--sidebar-foreground)",
    fontSize: ".8125rem",
    fontWeight: 400,
    textAlign: "start",
    textDecoration: "none",
    whiteSpace: "nowrap",
    overflow: "hidden",
    cursor: "default",
    outline: "none",
    boxShadow: { default: null, ":focus-visible": "0 0 0 1px var(--sidebar-ring)" },
  },
  active: { backgroundColor: "var(--sidebar-accent)", color: "var(--sidebar-accent-foreground)" },
  badge: {
    marginInlineStart: "auto",
    color: "var(--muted-foreground)",
    fontSize: ".75rem",
    fontWeight: 500,
    fontVariantNumeric: "tabular-nums",
    flexShrink: 0,
  },
});

type DivProps = Omit<ComponentProps<"div">, "className" | "style"> & Styled;

export function Sidebar({ className, style, ...props }: Omit<ComponentProps<"aside">, "className" | "style"> & Styled) {
  return <aside data-slot="sidebar" {...props} {...sx(styles.sidebar, classNameStyle(className), style)} />;
}

export function SidebarHeader({ className, style, ...props }: DivProps) {
  return <div data-slot="sidebar-header" {...props} {...sx(styles.header, classNameStyle(className), style)} />;
}

export function SidebarContent({ className, style, ...props }: DivProps) {
  return <div data-slot="sidebar-content" {...props} {...sx(styles.content, classNameStyle(className), style)} />;
}

export function SidebarFooter({ className, style, ...props }: DivProps) {
  return <div data-slot="sidebar-footer" {...props} {...sx(styles.footer, classNameStyle(className), style)} />;
}

export function SidebarGroup({ className, style, ...props }: DivProps) {
  return <div data-slot="sidebar-group" {...props} {...sx(styles.group, classNameStyle(className), style)} />;
}

export function SidebarMenu({ className, style, ...props }: Omit<ComponentProps<"ul">, "className" | "style"> & Styled) {
  return <ul data-slot="sidebar-menu" {...props} {...sx(styles.menu, classNameStyle(className), style)} />;
}

export function SidebarMenuItem({ className, style, ...props }: Omit<ComponentProps<"li">, "className" | "style"> & Styled) {
  return <li data-slot="sidebar-menu-item" {...props} {...sx(styles.item, classNameStyle(className), style)} />;
}

export interface SidebarMenuButtonProps extends Omit<ComponentProps<"button">, "className" | "style">, Styled {
  isActive?: boolean;
  render?: ReactElement;
  children?: ReactNode;
}

export function SidebarMenuButton({ isActive = false, render, className, style, children, ...props }: SidebarMenuButtonProps) {
  return useRender({
    defaultTagName: "button",
    render,
    props: {
      "data-slot": "sidebar-menu-button",
      ...(render ? {} : { type: "button" as const }),
      ...(isActive ? { "aria-current": "page" as const, "data-active": "" } : {}),
      ...props,
      ...sx(styles.button, isActive && styles.active, classNameStyle(className), style),
      children: wrapTextChildren(children),
    },
  });
}

export function SidebarMenuBadge({ className, style, ...props }: Omit<ComponentProps<"span">, "className" | "style"> & Styled) {
  return <span data-slot="sidebar-menu-badge" {...props} {...sx(styles.badge, TEXT_TRIM, classNameStyle(className), style)} />;
}
