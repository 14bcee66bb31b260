// The window's frame without the router or the store: the row of sidebar and panel (the kit's), the sidebar's
// wordmark and a section's entry. The shell and the keyring wait both draw it, so that the real frame
// takes the very place of the waiting one when it comes.
import { DRAG_REGION_ATTRIBUTE, SidebarHeader, TEXT_TRIM, Wordmark } from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import type { NavSection } from "./nav";

export const DRAG_REGION = { [DRAG_REGION_ATTRIBUTE]: "" };

export const frameStyles = stylex.create({
  layout: {
    display: "flex",
    flexDirection: "row",
    height: "100vh",
    backgroundColor: "var(--sidebar)",
    color: "var(--foreground)",
    fontFamily: typographyTokens.fontSans,
    overflow: "hidden",
  },
});

const styles = stylex.create({
  header: {
    paddingTop: 52,
    paddingInline: spacingTokens.space4,
    paddingBottom: spacingTokens.space2,
  },
  wordmark: { fontSize: typographyTokens.textLg, pointerEvents: "none" },
});

/** The icon of an entry in the sidebar, a section's or another's (the search). */
export const entryStyles = stylex.create({
  icon: { width: "1rem", height: "1rem", flexShrink: 0 },
});

/** The sidebar's top: the wordmark over the window's drag region. */
export function SidebarBrand() {
  return (
    <SidebarHeader {...DRAG_REGION} style={styles.header}>
      <Wordmark style={styles.wordmark} />
    </SidebarHeader>
  );
}

/** What a section's entry in the sidebar shows: its icon and its name. */
export function SectionEntry({ section }: { section: NavSection }) {
  const Icon = section.icon;
  return (
    <>
      <Icon aria-hidden="true" {...stylex.props(entryStyles.icon)} />
      <span {...stylex.props(TEXT_TRIM)}>{section.label}</span>
    </>
  );
}
