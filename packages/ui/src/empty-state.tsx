import * as stylex from "@stylexjs/stylex";
import type { ReactNode } from "react";
import { sx } from "./style.tsx";
import { spacingTokens, typographyTokens } from "./tokens.stylex.ts";

export interface EmptyStateProps {
  title: ReactNode;
  children?: ReactNode;
  detail?: ReactNode;
  action?: ReactNode;
}

const styles = stylex.create({
  root: {
    display: "flex",
    flexDirection: "column",
    alignItems: "center",
    justifyContent: "center",
    flex: 1,
    height: "100%",
    padding: spacingTokens.space8,
    gap: spacingTokens.space3,
    textAlign: "center",
  },
  title: { fontSize: typographyTokens.textMd, fontWeight: typographyTokens.weightMedium, color: "var(--foreground)", margin: 0 },
  text: { fontSize: typographyTokens.textSm, lineHeight: 1.5, color: "var(--muted-foreground)", maxWidth: "22rem", margin: 0 },
  detail: { fontSize: typographyTokens.textXs, color: "var(--muted-foreground)", maxWidth: "22rem", margin: 0 },
});

export function EmptyState({ title, children, detail, action }: EmptyStateProps) {
  return (
    <div data-slot="empty-state" {...sx(styles.root)}>
      <h2 {...sx(styles.title)}>{title}</h2>
      {children !== undefined && <p {...sx(styles.text)}>{children}</p>}
      {detail !== undefined && <p {...sx(styles.detail)}>{detail}</p>}
      {action}
    </div>
  );
}
