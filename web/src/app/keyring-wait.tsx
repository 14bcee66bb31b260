// The window while the store waits for the system keyring (an unlock prompt the user has not
// answered, or a keyring that is slow to start): the frame's own layout, its sections shown but not
// yet usable, and words that say what Korvane waits for. The real frame replaces it as soon as the
// vault has been read.
import { EmptyState, Sidebar, SidebarContent, SidebarGroup, SidebarMenu, SidebarMenuButton, SidebarMenuItem, sidebarPanelStyles } from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { useEffect, useState } from "react";
import { DRAG_REGION, frameStyles, SectionEntry, SidebarBrand } from "./frame-layout";
import { NAV_SECTIONS } from "./nav";

/** How long a vault read may take before the window says that it waits; a normal start is faster. */
export const KEYRING_WAIT_DELAY_MS = 400;

export const KEYRING_WAIT_TITLE = "Anahtarlık bekleniyor";
export const KEYRING_WAIT_TEXT =
  "Korvane, GİB şifrelerini okumak için sistemin anahtarlığını bekliyor. Kilit açma penceresi açıldıysa oturum parolanla anahtarlığın kilidini aç.";
export const KEYRING_WAIT_HELP =
  "Pencere görünmüyorsa anahtarlığın kilidini sistemin parola yöneticisinden aç; Korvane beklemeye devam eder ve verilerin hazır olunca burada açılır.";

const styles = stylex.create({
  main: { justifyContent: "center", overflow: "hidden" },
});

export function KeyringWaitFrame() {
  const [said, setSaid] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSaid(true), KEYRING_WAIT_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div {...DRAG_REGION} data-slot="keyring-wait" {...stylex.props(frameStyles.layout)}>
      <Sidebar>
        <SidebarBrand />
        <SidebarContent>
          <SidebarGroup>
            <SidebarMenu>
              {NAV_SECTIONS.map((section) => (
                <SidebarMenuItem key={section.key}>
                  <SidebarMenuButton disabled>
                    <SectionEntry section={section} />
                  </SidebarMenuButton>
                </SidebarMenuItem>
              ))}
            </SidebarMenu>
          </SidebarGroup>
        </SidebarContent>
      </Sidebar>
      <main aria-busy="true" {...stylex.props(sidebarPanelStyles.panel, styles.main)}>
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
