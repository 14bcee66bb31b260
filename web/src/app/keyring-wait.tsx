// The window while the store waits for the system keyring (an unlock prompt the user has not
// answered, or a keyring that is slow to start): the frame's own layout, its sections shown but not
// yet usable, and words that say what Korvane waits for. The real frame replaces it as soon as the
// vault has been read.
import {
  DRAG_REGION_ATTRIBUTE,
  EmptyState,
  Sidebar,
  SidebarContent,
  SidebarGroup,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuButton,
  SidebarMenuItem,
  TEXT_TRIM,
  Wordmark,
} from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { useEffect, useState } from "react";
import { NAV_SECTIONS } from "./nav";

/** How long a vault read may take before the window says that it waits; a normal start is faster. */
export const KEYRING_WAIT_DELAY_MS = 400;

export const KEYRING_WAIT_TITLE = "Anahtarlık bekleniyor";
export const KEYRING_WAIT_TEXT =
  "Korvane, GİB şifrelerini okumak için sistemin anahtarlığını bekliyor. Kilit açma penceresi açıldıysa oturum parolanla anahtarlığın kilidini aç.";
export const KEYRING_WAIT_HELP =
  "Pencere görünmüyorsa anahtarlığın kilidini sistemin parola yöneticisinden aç; Korvane beklemeye devam eder ve verilerin hazır olunca burada açılır.";

const drag = { [DRAG_REGION_ATTRIBUTE]: "" };

// The shell's layout (shell.tsx), so that the real frame takes the same place when it comes.
const styles = stylex.create({
  layout: {
    display: "flex",
    flexDirection: "row",
    height: "100vh",
    backgroundColor: "var(--sidebar)",
    color: "var(--foreground)",
    fontFamily: typographyTokens.fontSans,
    overflow: "hidden",
  },
  header: {
    paddingTop: 52,
    paddingInline: spacingTokens.space4,
    paddingBottom: spacingTokens.space2,
  },
  wordmark: { fontSize: typographyTokens.textLg, pointerEvents: "none" },
  icon: { width: "1rem", height: "1rem", flexShrink: 0 },
  main: {
    display: "flex",
    flexDirection: "column",
    justifyContent: "center",
    flex: 1,
    minWidth: 0,
    backgroundColor: "var(--background)",
    borderRadius: 12,
    boxShadow: "var(--panel-shadow)",
    marginBlock: 8,
    marginInlineEnd: 8,
    overflow: "hidden",
  },
});

export function KeyringWaitFrame() {
  const [said, setSaid] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSaid(true), KEYRING_WAIT_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div {...drag} data-slot="keyring-wait" {...stylex.props(styles.layout)}>
      <Sidebar>
        <SidebarHeader {...drag} style={styles.header}>
          <Wordmark style={styles.wordmark} />
        </SidebarHeader>
        <SidebarContent>
          <SidebarGroup>
            <SidebarMenu>
              {NAV_SECTIONS.map((section) => (
                <SidebarMenuItem key={section.key}>
                  <SidebarMenuButton disabled>
                    <section.icon aria-hidden="true" {...stylex.props(styles.icon)} />
                    <span {...stylex.props(TEXT_TRIM)}>{section.label}</span>
                  </SidebarMenuButton>
                </SidebarMenuItem>
              ))}
            </SidebarMenu>
          </SidebarGroup>
        </SidebarContent>
      </Sidebar>
      <main aria-busy="true" {...stylex.props(styles.main)}>
        <div role="status">
          {said && (
            <EmptyState title={KEYRING_WAIT_TITLE} detail={KEYRING_WAIT_HELP}>
              {KEYRING_WAIT_TEXT}
            </EmptyState>
          )}
        </div>
      </main>
    </div>
  );
}
