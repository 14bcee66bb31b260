import * as stylex from "@stylexjs/stylex";
import type { ComponentProps } from "react";
import { classNameStyle, sx, TEXT_TRIM, type StyleEntry } from "./style.tsx";

const styles = stylex.create({
  base: {
    display: "inline-block",
    fontFamily: "var(--font-sans)",
    fontSize: "1em",
    fontWeight: 500,
    letterSpacing: "-.02em",
    lineHeight: 1,
    color: "inherit",
    whiteSpace: "nowrap",
  },
  withIcon: { display: "inline-flex", alignItems: "center", gap: ".4em" },
  icon: { width: "1.1em", height: "1.1em" },
});

export interface WordmarkProps extends Omit<ComponentProps<"span">, "className" | "style" | "children"> {
  icon?: string;
  className?: string;
  style?: StyleEntry;
}

export function Wordmark({ icon, className, style, ...props }: WordmarkProps) {
  return (
    <span data-slot="wordmark" {...props} {...sx(styles.base, icon && styles.withIcon, classNameStyle(className), style)}>
      {icon ? (
        <>
          <img src={icon} alt="" {...sx(styles.icon)} />
          <span {...sx(TEXT_TRIM)}>Korvane</span>
        </>
      ) : (
        "Korvane"
      )}
    </span>
  );
}
