import * as stylex from "@stylexjs/stylex";
import { CircleAlert, TriangleAlert } from "lucide-react";
import type { ComponentProps, MouseEvent, ReactNode } from "react";
import { Label, type LabelProps } from "./label.tsx";
import { classNameStyle, sx, TEXT_TRIM, type Styled } from "./style.tsx";

const styles = stylex.create({
  field: { display: "flex", gap: ".75rem", width: "100%" },
  vertical: { flexDirection: "column" },
  horizontal: { flexDirection: "row", alignItems: "center" },
  responsive: {
    flexDirection: { default: "column", "@media (min-width: 768px)": "row" },
    alignItems: { default: null, "@media (min-width: 768px)": "center" },
  },
  label: { lineHeight: 1.375, width: "fit-content" },
  title: {
    display: "flex",
    alignItems: "center",
    gap: ".5rem",
    fontSize: ".875rem",
    fontWeight: 500,
    lineHeight: 1.375,
  },
  description: {
    color: "var(--muted-foreground)",
    fontSize: ".875rem",
    fontWeight: 400,
    lineHeight: 1.5,
    margin: 0,
  },
  message: {
    display: "flex",
    alignItems: "flex-start",
    gap: ".375rem",
    fontSize: ".875rem",
    fontWeight: 400,
    lineHeight: 1.5,
  },
  error: { color: "var(--destructive)" },
  warning: { color: "var(--warning)" },
  icon: {
    width: ".875rem",
    height: ".875rem",
    flexShrink: 0,
    marginTop: {
      default: ".1875rem",
      "@supports (text-box: trim-both cap alphabetic)": "calc(.5lh - .4375rem)",
    },
  },
  list: { display: "flex", flexDirection: "column", gap: ".25rem", paddingInlineStart: "1rem", listStyle: "disc" },
  sourceLink: {
    color: "inherit",
    textDecorationLine: "underline",
    textDecorationStyle: { default: "dashed", ":hover": "solid", ":focus-visible": "solid" },
    textDecorationThickness: "1px",
    textUnderlineOffset: "3px",
    borderRadius: ".125rem",
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: "2px",
    outlineColor: "var(--ring)",
    outlineOffset: "2px",
  },
});

export type FieldOrientation = "vertical" | "horizontal" | "responsive";

export interface FieldProps extends Omit<ComponentProps<"div">, "className" | "style">, Styled {
  orientation?: FieldOrientation;
}

export function Field({ orientation = "vertical", className, style, ...props }: FieldProps) {
  return (
    <div
      role="group"
      data-slot="field"
      data-orientation={orientation}
      {...props}
      {...sx(styles.field, styles[orientation], classNameStyle(className), style)}
    />
  );
}

export function FieldLabel({ className, style, ...props }: LabelProps) {
  return <Label data-slot="field-label" {...props} style={[styles.label, classNameStyle(className), style]} />;
}

export function FieldTitle({ className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style"> & Styled) {
  return <div data-slot="field-label" {...props} {...sx(styles.title, classNameStyle(className), style)} />;
}

export function FieldDescription({ className, style, ...props }: Omit<ComponentProps<"p">, "className" | "style"> & Styled) {
  return <p data-slot="field-description" {...props} {...sx(styles.description, classNameStyle(className), style)} />;
}

export interface FieldErrorProps extends Omit<ComponentProps<"div">, "className" | "style">, Styled {
  errors?: ReadonlyArray<{ message?: string } | undefined>;
}

/** Repeated messages (one rule reported by two validators) are shown once. */
export function uniqueMessages(errors: ReadonlyArray<{ message?: string } | undefined>): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of errors) {
    const message = entry?.message;
    if (!message || seen.has(message)) continue;
    seen.add(message);
    out.push(message);
  }
  return out;
}

export function FieldError({ errors, children, className, style, ...props }: FieldErrorProps) {
  let content: ReactNode = children;
  if (content === undefined || content === null || content === false) {
    if (!errors || errors.length === 0) return null;
    const messages = uniqueMessages(errors);
    if (messages.length === 0) return null;
    content =
      messages.length === 1 ? (
        messages[0]
      ) : (
        <ul {...sx(styles.list)}>
          {messages.map((message) => (
            <li key={message}>{message}</li>
          ))}
        </ul>
      );
  }
  return (
    <div
      data-slot="field-error"
      aria-live="polite"
      {...props}
      {...sx(styles.message, styles.error, classNameStyle(className), style)}
    >
      <CircleAlert aria-hidden="true" {...sx(styles.icon)} />
      <div {...sx(TEXT_TRIM)}>{content}</div>
    </div>
  );
}

export function FieldWarning({ children, className, style, ...props }: Omit<ComponentProps<"div">, "className" | "style"> & Styled) {
  if (children === undefined || children === null || children === false) return null;
  return (
    <div
      data-slot="field-warning"
      role="status"
      {...props}
      {...sx(styles.message, styles.warning, classNameStyle(className), style)}
    >
      <TriangleAlert aria-hidden="true" {...sx(styles.icon)} />
      <div {...sx(TEXT_TRIM)}>{children}</div>
    </div>
  );
}

export interface SourceLinkProps extends Styled {
  children: string;
  href: string;
  label: string;
  onOpen?: (href: string) => void;
}

export function sourceLinkLabel(text: string, label: string): string {
  const name = label.includes(text) ? label : `${text} (${label})`;
  return `${name}, resmî metni aç`;
}

export function SourceLink({ children, href, label, onOpen, className, style }: SourceLinkProps) {
  const onClick = onOpen
    ? (event: MouseEvent<HTMLAnchorElement>) => {
        event.preventDefault();
        onOpen(href);
      }
    : undefined;
  return (
    <a
      data-slot="source-link"
      href={href}
      target="_blank"
      rel="noreferrer"
      aria-label={sourceLinkLabel(children, label)}
      onClick={onClick}
      {...sx(styles.sourceLink, classNameStyle(className), style)}
    >
      {children}
    </a>
  );
}
