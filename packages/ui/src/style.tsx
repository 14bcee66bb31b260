import * as stylex from "@stylexjs/stylex";
import type { StyleXStyles } from "@stylexjs/stylex";
import { Children, cloneElement, Fragment, isValidElement, type ReactElement, type ReactNode } from "react";

export type { StyleXStyles };

/** An entry of the atomic style system; what callers pass as `style`. */
export type StyleEntry = StyleXStyles | null | undefined | false | "" | ReadonlyArray<StyleEntry>;

/** The two styling props every kit component takes: a plain class and style entries that win over its own. */
export interface Styled {
  className?: string;
  style?: StyleEntry;
}

/**
 * A style entry that adds exactly one plain class. Its key names no CSS property, so it never displaces an
 * atomic declaration; it only adds.
 */
export function classNameStyle(className: string | null | undefined): StyleEntry {
  if (!className) return null;
  return { $$css: true, [`korvane-class:${className}`]: className } as unknown as StyleXStyles;
}

/** Composes entries in order (later wins property by property) and returns the element attributes. */
export function sx(...entries: ReadonlyArray<StyleEntry>): {
  className?: string;
  style?: Record<string, string | number>;
} {
  const { className, style } = stylex.props(...(entries as StyleXStyles[]));
  const out: { className?: string; style?: Record<string, string | number> } = {};
  if (className) out.className = className;
  if (style && Object.keys(style).length > 0) out.style = style as Record<string, string | number>;
  return out;
}

const trim = stylex.create({
  run: {
    textBox: {
      default: null,
      "@supports (text-box: trim-both cap alphabetic)": "trim-both cap alphabetic",
    },
    paddingBlock: {
      default: null,
      "@supports (text-box: trim-both cap alphabetic)": "calc(.5lh - .5cap)",
    },
  },
});

/** Trims a text run to cap height and baseline where the web view can, so one line sits optically centred. */
export const TEXT_TRIM: StyleXStyles = trim.run;

function flatten(children: ReactNode, prefix: string, out: ReactNode[]): void {
  Children.forEach(children, (child) => {
    if (isValidElement(child) && child.type === Fragment) {
      const element = child as ReactElement<{ children?: ReactNode }>;
      const key = element.key == null ? "" : String(element.key);
      flatten(element.props.children, prefix + key, out);
      return;
    }
    if (isValidElement(child) && prefix) {
      out.push(cloneElement(child, { key: prefix + String(child.key ?? out.length) }));
      return;
    }
    out.push(child);
  });
}

/**
 * Wraps each non-blank run of text children in a trimmed span; element children are left as they are. When no
 * child is non-blank text the children come back unchanged.
 */
export function wrapTextChildren(children: ReactNode): ReactNode {
  const flat: ReactNode[] = [];
  flatten(children, "", flat);
  const isText = (node: ReactNode): node is string | number => typeof node === "string" || typeof node === "number";
  if (!flat.some((node) => isText(node) && String(node).trim() !== "")) return children;

  const result: ReactNode[] = [];
  let run: string | null = null;
  const flush = () => {
    if (run === null) return;
    if (run.trim() === "") result.push(run);
    else {
      const position = result.length;
      result.push(
        <span key={`${run}-${position}`} {...sx(TEXT_TRIM)}>
          {run}
        </span>,
      );
    }
    run = null;
  };
  for (const node of flat) {
    if (isText(node)) run = (run ?? "") + String(node);
    else {
      flush();
      if (isValidElement(node)) result.push(node.key == null ? cloneElement(node, { key: `node-${result.length}` }) : node);
      else if (node !== null && node !== undefined && typeof node !== "boolean") result.push(node);
    }
  }
  flush();
  return result;
}
