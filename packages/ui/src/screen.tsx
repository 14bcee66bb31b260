import * as stylex from "@stylexjs/stylex";
import type { ReactNode } from "react";
import { sx } from "./style.tsx";
import { spacingTokens, typographyTokens } from "./tokens.stylex.ts";

/**
 * The attribute by which the window frame recognises its drag regions: a press whose target itself carries it
 * moves the window, so buttons inside a marked header stay clickable.
 */
export const DRAG_REGION_ATTRIBUTE = "data-korvane-drag-region";
const drag = { [DRAG_REGION_ATTRIBUTE]: "" };

export interface ScreenProps {
  title: ReactNode;
  toolbar?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
  scroll?: boolean;
}

const styles = stylex.create({
  root: { display: "flex", flexDirection: "column", flex: 1, minWidth: 0, minHeight: 0, height: "100%" },
  header: {
    display: "flex",
    alignItems: "center",
    flexShrink: 0,
    height: 52,
    gap: spacingTokens.space3,
    paddingInline: spacingTokens.space4,
    backgroundColor: "var(--background)",
    borderBottomWidth: 1,
    borderBottomStyle: "solid",
    borderBottomColor: "var(--divider)",
    userSelect: "none",
  },
  title: {
    fontSize: typographyTokens.textSm,
    fontWeight: typographyTokens.weightMedium,
    color: "var(--foreground)",
    whiteSpace: "nowrap",
    margin: 0,
    flexShrink: 0,
  },
  spacer: { flex: 1, minWidth: spacingTokens.space4, alignSelf: "stretch" },
  actions: { display: "flex", alignItems: "center", gap: spacingTokens.space2, flexShrink: 0 },
  body: { position: "relative", display: "flex", flexDirection: "column", flex: 1, minWidth: 0, minHeight: 0 },
  scroll: { overflowY: "auto" },
});

export function Screen({ title, toolbar, actions, children, scroll = true }: ScreenProps) {
  return (
    <section data-slot="screen" {...sx(styles.root)}>
      <header data-slot="screen-header" {...drag} {...sx(styles.header)}>
        <h1 {...drag} {...sx(styles.title)}>
          {title}
        </h1>
        {toolbar}
        <div {...drag} {...sx(styles.spacer)} />
        {actions !== undefined && (
          <div data-slot="screen-actions" {...sx(styles.actions)}>
            {actions}
          </div>
        )}
      </header>
      <div data-slot="screen-body" {...sx(styles.body, scroll && styles.scroll)}>
        {children}
      </div>
    </section>
  );
}
