import * as stylex from "@stylexjs/stylex";
import {
  ArrowBigUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ChevronUp,
  Command,
  CornerDownLeft,
  Delete,
  Option,
  type LucideIcon,
} from "lucide-react";
import { Children, type ComponentProps, type ReactNode } from "react";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

const SYMBOL_ICONS: Record<string, LucideIcon> = {
  "←": ArrowLeft,
  "→": ArrowRight,
  "↑": ArrowUp,
  "↓": ArrowDown,
  "↵": CornerDownLeft,
  "⇧": ArrowBigUp,
  "⌃": ChevronUp,
  "⌘": Command,
  "⌥": Option,
  "⌫": Delete,
};

const SYMBOL_SPLIT = /([←→↑↓↵⇧⌃⌘⌥⌫])/u;

const styles = stylex.create({
  base: {
    display: "inline-flex",
    alignItems: "center",
    justifyContent: "center",
    height: "1.25rem",
    minWidth: "1.25rem",
    paddingInline: ".1875rem",
    gap: ".125rem",
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: "var(--kbd-border, var(--border))",
    borderRadius: 4,
    fontFamily: "inherit",
    fontSize: ".75rem",
    fontWeight: 500,
    fontVariantNumeric: "tabular-nums",
    lineHeight: 1,
    color: "var(--kbd-foreground, var(--muted-foreground))",
    verticalAlign: "middle",
    pointerEvents: "none",
    userSelect: "none",
  },
  visuallyHidden: {
    position: "absolute",
    width: 1,
    height: 1,
    overflow: "hidden",
    clipPath: "inset(50%)",
    whiteSpace: "nowrap",
  },
  leadIcon: { marginInlineStart: -1 },
  tailIcon: { marginInlineEnd: -1 },
});

export const visuallyHidden = styles.visuallyHidden;

type Piece = { kind: "symbol"; text: string } | { kind: "text"; text: string } | { kind: "node"; node: ReactNode };

function pieces(children: ReactNode): Piece[] {
  const out: Piece[] = [];
  let text: string | null = null;
  const flush = () => {
    if (text === null) return;
    for (const part of text.split(SYMBOL_SPLIT)) {
      if (part.trim() === "") continue;
      out.push(SYMBOL_ICONS[part] ? { kind: "symbol", text: part } : { kind: "text", text: part });
    }
    text = null;
  };
  Children.forEach(children, (child) => {
    if (typeof child === "string" || typeof child === "number") text = (text ?? "") + String(child);
    else {
      flush();
      if (child !== null && child !== undefined && typeof child !== "boolean") out.push({ kind: "node", node: child });
    }
  });
  flush();
  return out;
}

export interface KbdProps extends Omit<ComponentProps<"kbd">, "className" | "style"> {
  className?: string;
  style?: StyleEntry;
}

/** A key cap; key symbols are drawn as icons and still read out through a hidden copy of the symbol. */
export function Kbd({ className, style, children, ...props }: KbdProps) {
  const parts = pieces(children);
  const firstIsText = parts[0]?.kind === "text";
  const lastIsText = parts[parts.length - 1]?.kind === "text";
  return (
    <kbd data-slot="kbd" {...props} {...sx(styles.base, classNameStyle(className), style)}>
      {parts.map((part, index) => {
        if (part.kind === "node") return <span key={index}>{part.node}</span>;
        if (part.kind === "text") return <span key={index}>{part.text}</span>;
        const Icon = SYMBOL_ICONS[part.text]!;
        const isFirst = index === 0;
        const isLast = index === parts.length - 1;
        return (
          <span key={index} data-key-symbol="" style={{ display: "contents" }}>
            <Icon
              aria-hidden="true"
              strokeWidth={2.25}
              {...sx(isFirst && lastIsText && styles.leadIcon, isLast && firstIsText && styles.tailIcon)}
            />
            <span {...sx(styles.visuallyHidden)}>{part.text}</span>
          </span>
        );
      })}
    </kbd>
  );
}
