// The navigation column: the wordmark over the window's drag region, the search entry, one entry
// per section, and the company switcher once there is more than one company.
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Sidebar,
  SidebarContent,
  SidebarFooter,
  SidebarGroup,
  SidebarMenu,
  SidebarMenuBadge,
  SidebarMenuButton,
  SidebarMenuItem,
  TEXT_TRIM,
} from "@korvane/ui";
import { typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { Link, useLocation } from "@tanstack/react-router";
import { Building2, ChevronsUpDown, Plus, Search } from "lucide-react";
import type { Entity } from "../records";
import { useStore } from "../store";
import { entryStyles, SectionEntry, SidebarBrand } from "./frame-layout";
import { NAV_SECTIONS, isPathActive, type NavSection } from "./nav";
import { shortcutHint } from "../native/platform";

const styles = stylex.create({
  switcher: { height: "2.75rem" },
  switcherText: { display: "flex", flexDirection: "column", flex: 1, minWidth: 0, gap: 2 },
  name: { overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" },
  details: {
    overflow: "hidden",
    textOverflow: "ellipsis",
    whiteSpace: "nowrap",
    fontSize: typographyTokens.textXs,
    color: "var(--muted-foreground)",
  },
  menu: { minWidth: "14rem" },
});

export function SidebarNavItem({ section }: { section: NavSection }) {
  const { pathname } = useLocation();
  return (
    <SidebarMenuItem>
      <SidebarMenuButton isActive={isPathActive(pathname, section.to)} render={<Link to={section.to} />}>
        <SectionEntry section={section} />
        <SidebarMenuBadge>{section.shortcut}</SidebarMenuBadge>
      </SidebarMenuButton>
    </SidebarMenuItem>
  );
}

/** The company's details line: its registered name, or a note that none was added. */
export function companyDetailsLine(entity: Pick<Entity, "companyInfo">): string {
  const name = entity.companyInfo.name.trim();
  return name === "" ? "Firma bilgisi eklenmedi" : name;
}

function CompanyLabel({ entity }: { entity: Entity }) {
  return (
    <span {...stylex.props(styles.switcherText)}>
      <span {...stylex.props(styles.name)}>{entity.name}</span>
      <span {...stylex.props(styles.details)}>{companyDetailsLine(entity)}</span>
    </span>
  );
}

export function CompanySwitcher() {
  const { entities, activeEntity, setActiveEntityId, createEntity } = useStore();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        render={<SidebarMenuButton aria-label="Şirket değiştir" style={styles.switcher} />}
      >
        <Building2 aria-hidden="true" {...stylex.props(entryStyles.icon)} />
        <CompanyLabel entity={activeEntity} />
        <ChevronsUpDown aria-hidden="true" {...stylex.props(entryStyles.icon)} />
      </DropdownMenuTrigger>
      <DropdownMenuContent side="top" align="start" style={styles.menu}>
        <DropdownMenuLabel>Şirketler</DropdownMenuLabel>
        <DropdownMenuRadioGroup value={activeEntity.id} onValueChange={(id) => setActiveEntityId(String(id))}>
          {entities.map((entity) => (
            <DropdownMenuRadioItem key={entity.id} value={entity.id} closeOnClick>
              <CompanyLabel entity={entity} />
            </DropdownMenuRadioItem>
          ))}
        </DropdownMenuRadioGroup>
        <DropdownMenuSeparator />
        <DropdownMenuItem onClick={() => createEntity()}>
          <Plus aria-hidden="true" />
          Yeni şirket
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function AppSidebar({ onOpenPalette }: { onOpenPalette: () => void }) {
  const { entities } = useStore();
  const settings = NAV_SECTIONS.find((section) => section.to === "/ayarlar")!;
  return (
    <Sidebar>
      <SidebarBrand />
      <SidebarContent>
        <SidebarGroup>
          <SidebarMenu>
            <SidebarMenuItem>
              <SidebarMenuButton onClick={onOpenPalette}>
                <Search aria-hidden="true" {...stylex.props(entryStyles.icon)} />
                <span {...stylex.props(TEXT_TRIM)}>Ara</span>
                <SidebarMenuBadge>{shortcutHint("K")}</SidebarMenuBadge>
              </SidebarMenuButton>
            </SidebarMenuItem>
          </SidebarMenu>
        </SidebarGroup>
        <SidebarGroup>
          <SidebarMenu>
            {NAV_SECTIONS.filter((section) => section !== settings).map((section) => (
              <SidebarNavItem key={section.key} section={section} />
            ))}
          </SidebarMenu>
        </SidebarGroup>
      </SidebarContent>
      <SidebarFooter>
        <SidebarMenu>
          <SidebarNavItem section={settings} />
          {entities.length > 1 && (
            <SidebarMenuItem>
              <CompanySwitcher />
            </SidebarMenuItem>
          )}
        </SidebarMenu>
      </SidebarFooter>
    </Sidebar>
  );
}
