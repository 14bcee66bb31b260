import * as stylex from "@stylexjs/stylex";

export const spacingTokens = stylex.defineVars({
  space1: "4px",
  space2: "8px",
  space3: "12px",
  space4: "16px",
  space6: "24px",
  space8: "32px",
  space12: "48px",
  space16: "64px",
});

export const typographyTokens = stylex.defineVars({
  fontSans: "var(--font-sans)",
  fontMono: 'ui-monospace, "SF Mono", SFMono-Regular, Menlo, monospace',
  textLg: "20px",
  textMd: "16px",
  textSm: "14px",
  textXs: "12px",
  weightMedium: "500",
  weightRegular: "400",
});
