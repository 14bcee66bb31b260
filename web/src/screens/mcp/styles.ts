import * as stylex from "@stylexjs/stylex";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";

export const styles = stylex.create({
  page: {
    display: "flex",
    flexDirection: "column",
    gap: spacingTokens.space8,
    width: "100%",
    maxWidth: "44rem",
    marginInline: "auto",
    paddingBlock: spacingTokens.space6,
    paddingInline: spacingTokens.space4,
  },
  code: {
    fontFamily: typographyTokens.fontMono,
    fontSize: typographyTokens.textXs,
    color: "var(--muted-foreground)",
    overflowWrap: "anywhere",
  },
  block: {
    fontFamily: typographyTokens.fontMono,
    fontSize: typographyTokens.textXs,
    lineHeight: 1.5,
    margin: 0,
    padding: spacingTokens.space3,
    borderRadius: "var(--radius)",
    backgroundColor: "var(--muted)",
    color: "var(--foreground)",
    whiteSpace: "pre-wrap",
    overflowWrap: "anywhere",
    minWidth: 0,
    flex: 1,
  },
  stack: { display: "flex", flexDirection: "column", gap: spacingTokens.space2, minWidth: 0, flex: 1 },
  line: { display: "flex", alignItems: "center", flexWrap: "wrap", gap: spacingTokens.space2, minWidth: 0 },
  small: { fontSize: typographyTokens.textXs, lineHeight: 1.5, color: "var(--muted-foreground)", overflowWrap: "anywhere" },
  error: { color: "var(--destructive)" },
  // A result of several lines (the drafts of a signing) keeps them apart.
  lines: { whiteSpace: "pre-line" },
  dot: { width: 6, height: 6, borderRadius: 9999, backgroundColor: "var(--muted-foreground)", flexShrink: 0 },
  dotOn: { backgroundColor: "var(--success, var(--primary))" },
  indicator: { display: "inline-flex", alignItems: "center", gap: spacingTokens.space1, fontSize: typographyTokens.textXs, whiteSpace: "nowrap" },
  nested: { display: "flex", flexDirection: "column", gap: spacingTokens.space6, paddingTop: spacingTokens.space1 },
});
